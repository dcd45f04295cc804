/*
 * Turns a compiled column's element, when it has one, into its source link.
 */
#include "modeler/tables/column_source_location.hpp"

namespace quarve::tables {

std::optional<SourceLink> column_source_location(const ColumnSpec& column) {
    if (!column.element) return std::nullopt;
    return element_source_link(column.element->view());
}

} // namespace quarve::tables
