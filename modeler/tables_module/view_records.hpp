#pragma once

#include "modeler/tables/view_definitions.hpp"
#include "pyapi/ref.hpp"

#include <optional>
#include <string>

namespace quarve::tables_module {

using tables::ViewType;

// One enumerated view with the CSV file it exports to.
struct ViewRow {
    // The view element's path text: the key of the export and render calls.
    std::string path;
    std::optional<std::string> qualified_name;
    std::optional<std::string> display_name;
    std::optional<std::string> planned_file_name;
    // Set on the one row of a group of clashing names that kept the plain file name.
    std::optional<std::string> contention_note;
    ViewType view_type = ViewType::General;
};

// What the export of all views did with one view. `skip_reason` and `error` exclude each other;
// an outcome with neither is a view that exported.
struct ExportOutcome {
    std::optional<std::string> display_name;
    std::optional<std::string> written_file_name;
    std::optional<std::string> skip_reason;
    // The view's `QualifiedName` object, or empty.
    pyapi::Ref qualified_name;
    // The exception the view's export raised, or empty.
    pyapi::Ref error;
    ViewType view_type = ViewType::General;
};

} // namespace quarve::tables_module
