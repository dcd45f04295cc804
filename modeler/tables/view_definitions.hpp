#pragma once

#include "modeler/bridge/model_wrapper.hpp"
#include "modeler/tables/tables_result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarve::tables {

// The kind of a listed view; the values are those the Python `ViewType` record shows.
enum class ViewType : std::uint8_t { Table = 0, Matrix = 1, EditableMatrix = 2, HierarchicalTable = 3, General = 4 };

// The definitions of the view library `QuarveViews` found in one model. Valid only for that
// model; read again for every render or listing.
struct ViewDefinitions {
    // The URL text of the library's own document (the document of `TableView`).
    std::string library_url;
    bridge::Element table_view;
    bridge::Element hierarchical_table_view;
    bridge::Element matrix_view;
    bridge::Element editable_matrix_view;
    bridge::Element connection_matrix_view;
    bridge::Element allocation_matrix_view;
    bridge::Element requirement_matrix_view;
    // The members `rowView`, `columnView` and `cellView` of `MatrixView`.
    bridge::Element row_view;
    bridge::Element column_view;
    bridge::Element cell_view;
    // `hierarchicalColumn` of `HierarchicalTableView`, which the library may leave out.
    std::optional<bridge::Element> hierarchical_column;
};

// The child views of one matrix view.
struct MatrixViewParts {
    bridge::ViewUsage row_view;
    bridge::ViewUsage column_view;
    bridge::ViewUsage cell_view;
};

using ListedView = std::pair<bridge::ViewUsage, ViewType>;

// The library's definitions, or nothing when a definition package or a required member is
// missing (not an error).
pyapi::PyResult<std::optional<ViewDefinitions>> find_view_definitions(bridge::ModelRef model);

// The user views of the model with their kinds, in model order. Without the library every
// user view is `General`.
TablesResult<std::vector<ListedView>> enumerate_views(bridge::ModelRef model);

// The kind of a user view, or nothing for a usage that is no user view: one without a source
// node, one in a standard-library document or in the library's own document, and one nested
// in a view usage or declared in a view definition.
TablesResult<std::optional<ViewType>> classify_view_usage(bridge::ViewUsageRef usage,
                                                          const ViewDefinitions* definitions);

// The kind a view's type reaches through its heritage; `General` without definitions.
TablesResult<ViewType> view_type_from_definitions(bridge::TypeRef type, const ViewDefinitions* definitions);

// Whether `target` (compared by identity) is reached through the heritage of `type`, not
// counting `type` itself. Standard-library types are compared but never walked through.
pyapi::PyResult<bool> type_specializes(bridge::TypeRef type, bridge::ElementRef target);

// The first view usage of the model whose path text equals `view_path` byte for byte, whether
// or not it is a user view.
pyapi::PyResult<std::optional<bridge::ViewUsage>> find_view_by_path(bridge::ModelRef model, std::string_view view_path);

// The row, column and cell views of a matrix view; `label` names the view in the message of a
// missing child.
TablesResult<MatrixViewParts> read_matrix_view_parts(bridge::ViewUsageRef view, std::string_view label,
                                                     const ViewDefinitions& definitions);

} // namespace quarve::tables
