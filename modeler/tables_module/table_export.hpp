#pragma once

#include "modeler/bridge/model_wrapper.hpp"
#include "modeler/tables/matrix_assembly.hpp"
#include "modeler/tables/tables_result.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quarve::tables_module {

// The CSV text of a flat or hierarchical table view of a loaded model; nothing when the view has
// no column or no data row. A model without the views library is an internal error.
tables::TablesResult<std::optional<std::string>> render_table_csv_from_model(bridge::ModelRef model,
                                                                             std::string_view view_path,
                                                                             bool hierarchical);

// The matrix of a matrix view, editable or read-only; an editable build's context is dropped.
tables::TablesResult<tables::RenderedMatrix> export_matrix_from_model(bridge::ModelRef model,
                                                                      std::string_view view_path);

// Writes the text, after the byte-order mark when asked, through a staged file that replaces the
// target only when complete; a failure is the OSError subclass naming the target.
pyapi::PyResult<void> write_table_csv_file(std::string_view text, const std::filesystem::path& target, bool bom);

// Writes the matrix through a staged file; false, touching nothing, when it has no rows or no
// columns; a failure is the OSError subclass naming the target.
pyapi::PyResult<bool> write_matrix_csv_file(const tables::RenderedMatrix& matrix, const std::filesystem::path& target,
                                            bool bom);

} // namespace quarve::tables_module
