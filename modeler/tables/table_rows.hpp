#pragma once

#include "modeler/bridge/model_wrapper.hpp"
#include "modeler/tables/chain_execution.hpp"
#include "modeler/tables/column_compiler.hpp"
#include "modeler/tables/table_records.hpp"
#include "modeler/tables/tables_result.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace quarve::tables {

// One row a row element yields: the elements its fan-out went through (from the row element
// down) with their element id texts, the group of each level, and each column's value (nothing
// where the column has none).
struct RowExpansion {
    std::vector<bridge::Element> path;
    std::vector<std::string> path_ids;
    std::vector<std::uint32_t> group_indices;
    std::vector<std::optional<ChainOutcome>> values;
};

// Runs every valid column's chain over the row element (one usage cache for all columns) and
// yields one expansion, or one per leaf of the fan-out tree when `fan` is set. A hierarchical
// table's `hierarchy_usage` starts the chains that begin with `UsageHTV`.
TablesResult<std::vector<RowExpansion>> build_table_rows(bridge::ElementRef row, const std::vector<ColumnSpec>& columns,
                                                         RowGroupRegistry& registry, std::string_view row_prefix,
                                                         bool fan, std::optional<bridge::ElementRef> hierarchy_usage);

// A column's descriptor under its name; a later column of the same name replaces an earlier one.
ColumnDescriptors build_column_descriptors(const std::vector<ColumnSpec>& columns);

// A copy of a chain outcome sharing the same Python objects.
ChainOutcome clone_outcome(const ChainOutcome& outcome);

// The row key of an expansion: the row's own key, then "#" and the id of each element its
// fan-out went through.
std::string expansion_row_key(std::string row_key, const RowExpansion& expansion);

} // namespace quarve::tables
