/*
 * Turns enumerated views into rows in two passes. The first reads each view's names and path
 * through the bridge; the second plans file names over the complete set, because a clash between
 * two names shows up just when they are seen together. Row, plan item and planned name share one
 * index, so the order of the enumeration must hold from start to end. The first failed read ends
 * the build and no rows are returned.
 */
#include "modeler/tables_module/view_rows.hpp"

#include "modeler/tables_module/view_file_names.hpp"

#include "modeler/bridge/property_getters.hpp"
#include "modeler/tables/column_reads.hpp"

namespace quarve::tables_module {
namespace {

// The declared name, else the declared short name, else the qualified name text.
pyapi::PyResult<std::optional<std::string>> display_name_of(bridge::ElementRef element) {
    auto declared = bridge::element_declared_name(element);
    // Both an error and a present name end the search here. Presence is what counts, so a declared
    // name that is the empty string is returned and the short name is not read.
    if (!declared || *declared) return declared;
    auto short_name = bridge::element_declared_short_name(element);
    if (!short_name || *short_name) return short_name;
    return tables::qualified_name_string(element);
}

// Here, unlike in `display_name_of`, an empty text counts as missing: a row with an empty
// qualified name and the display name "Parts" gives the display name. With neither, the default
// source is returned.
ViewNameSource file_name_source(const ViewRow& row) {
    if (row.qualified_name && !row.qualified_name->empty())
        return {ViewNameSource::Kind::QualifiedName, *row.qualified_name};
    if (row.display_name && !row.display_name->empty()) return {ViewNameSource::Kind::DisplayName, *row.display_name};
    return {};
}

} // namespace

pyapi::PyResult<ViewRow> next_view_row(bridge::ViewUsageRef view, tables::ViewType kind) {
    ViewRow row;
    row.view_type = kind;
    auto qualified_name = tables::qualified_name_string(view);
    if (!qualified_name) return std::unexpected(std::move(qualified_name.error()));
    row.qualified_name = std::move(*qualified_name);
    auto display_name = display_name_of(view);
    if (!display_name) return std::unexpected(std::move(display_name.error()));
    row.display_name = std::move(*display_name);
    auto path = bridge::element_path(view);
    if (!path) return std::unexpected(std::move(path.error()));
    auto path_text = bridge::object_str(path->object());
    if (!path_text) return std::unexpected(std::move(path_text.error()));
    row.path = std::move(*path_text);
    return row;
}

pyapi::PyResult<std::vector<ViewRow>> build_view_rows(const std::vector<tables::ListedView>& views,
                                                      std::size_t max_file_name_length) {
    std::vector<ViewRow> rows;
    rows.reserve(views.size());
    for (const auto& [view, kind] : views) {
        auto row = next_view_row(view.view(), kind);
        if (!row) return std::unexpected(std::move(row.error()));
        rows.push_back(std::move(*row));
    }
    std::vector<FileNamePlanItem> items;
    items.reserve(rows.size());
    for (const ViewRow& row : rows)
        items.push_back({file_name_source(row), row.path, row.view_type});
    FileNamePlan plan = plan_file_names(items, max_file_name_length);
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].planned_file_name = std::move(plan.file_names[i]);
    for (const ContentionGroup& group : plan.groups) {
        // `front()` on an empty group would be undefined, and the index is used to write into
        // `rows`, so both are tested first.
        if (group.empty() || group.front().index >= rows.size()) continue;
        rows[group.front().index].contention_note = build_contention_notes(group);
    }
    return rows;
}

} // namespace quarve::tables_module
