#pragma once

#include "modeler/bridge/model_wrapper.hpp"
#include "modeler/tables/tables_result.hpp"
#include "modeler/tables/view_definitions.hpp"

#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarve::tables {

// The row height of a table view that sets none.
inline constexpr std::int32_t default_max_row_height = 125;

// A view's boolean setting `name`: the first attribute of that name among the view's features,
// then its inherited features, whose value evaluates to a boolean. A setting that fails to
// evaluate falls back to the next candidate, and false when none gives a boolean.
TablesResult<bool> evaluate_expression(bridge::TypeRef view, std::string_view name);

// A view's text setting `name`, looked up like `evaluate_expression`; nothing when no attribute
// of that name gives a text.
TablesResult<std::optional<std::string>> read_view_text_setting(bridge::TypeRef view, std::string_view name);

// One attribute's value as text: a string value, else the name of an enumeration literal, else
// the str() of the value's `name` attribute.
TablesResult<std::optional<std::string>> read_attribute_text(bridge::AttributeUsageRef attribute);

// A column view's text setting: the first attribute of that name among its body elements,
// else among its features; the first match decides even when it gives no text.
TablesResult<std::optional<std::string>> read_column_text_setting(bridge::NamespaceRef column, std::string_view name);

// What `read_column_order` needs of a compiled column.
struct ColumnOrderKey {
    std::string_view name;
    // The element id text of the column's usage.
    std::optional<std::string_view> column_id;
    bool is_tree_column = false;
};

// The column names in the order the view's `columnOrder` lists the columns, the tree column
// first; nothing when the setting is missing, unusable or names no column.
TablesResult<std::optional<std::vector<std::string>>> read_column_order(bridge::TypeRef view,
                                                                        std::span<const ColumnOrderKey> columns);

template <class Column>
concept OrderableColumn = requires(const Column& column) {
    { column.name } -> std::convertible_to<std::string_view>;
    { *column.column_id } -> std::convertible_to<std::string_view>;
    { column.is_tree_column } -> std::convertible_to<bool>;
};

// The same for the compiled columns themselves.
template <OrderableColumn Column>
TablesResult<std::optional<std::vector<std::string>>> read_column_order(bridge::TypeRef view,
                                                                        const std::vector<Column>& columns) {
    std::vector<ColumnOrderKey> keys;
    keys.reserve(columns.size());
    for (const Column& column : columns) {
        std::optional<std::string_view> id;
        if (column.column_id) id = std::string_view(*column.column_id);
        keys.push_back({std::string_view(column.name), id, static_cast<bool>(column.is_tree_column)});
    }
    return read_column_order(view, std::span<const ColumnOrderKey>(keys));
}

// The view's own `maxRowHeight` (inherited ones are not read): 125 when it is missing, fails to
// evaluate or lies outside the signed 32-bit range.
TablesResult<std::int32_t> read_max_row_height(bridge::TypeRef view);

// The member `columnViews` of the library's `TableView` definition.
TablesResult<std::optional<bridge::Element>> table_view_column_views(const ViewDefinitions& definitions);

} // namespace quarve::tables
