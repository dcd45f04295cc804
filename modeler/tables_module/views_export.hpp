#pragma once

#include "modeler/bridge/model_wrapper.hpp"
#include "modeler/tables_module/view_records.hpp"
#include "pyapi/python_error.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace quarve::tables_module {

struct ViewsExport {
    // One per view reached, in enumeration order; a failed view is the last one.
    std::vector<ExportOutcome> outcomes;
    // The `QualifiedName` of every table and matrix view (the empty name for an anonymous one).
    std::vector<pyapi::Ref> available_names;
};

// Exports every selected grid view of the model into `output_dir` under its planned file name.
// A failure to render or write a view is kept in its outcome and ends the export; failures
// before any view is exported (the length check, the enumeration, a name read) are raised.
pyapi::PyResult<ViewsExport> export_views_to_directory(bridge::ModelRef model, const std::filesystem::path& output_dir,
                                                       const std::optional<std::vector<pyapi::Ref>>& qualified_names,
                                                       bool bom, std::uint64_t max_file_name_length);

} // namespace quarve::tables_module
