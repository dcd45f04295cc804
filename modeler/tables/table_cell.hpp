#pragma once

#include "modeler/bridge/model_wrapper.hpp"
#include "modeler/tables/chain_execution.hpp"
#include "modeler/tables/column_compiler.hpp"
#include "modeler/tables/table_records.hpp"
#include "modeler/tables/tables_result.hpp"

#include <optional>

namespace quarve::tables {

// The cell of one column value (nothing when the column has none for the row): its text, its
// notes and whether and how it can be edited.
TablesResult<TableCell> build_table_cell(const std::optional<ChainOutcome>& value, const ColumnSpec& column,
                                         bridge::StdlibRef stdlib, bridge::CompilerRef compiler);

} // namespace quarve::tables
