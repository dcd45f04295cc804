#pragma once

#include "modeler/tables/column_compiler.hpp"
#include "modeler/tables/source_links.hpp"

#include <optional>

namespace quarve::tables {

// Where the column's element stands; nothing when the column has no element or no link.
std::optional<SourceLink> column_source_location(const ColumnSpec& column);

} // namespace quarve::tables
