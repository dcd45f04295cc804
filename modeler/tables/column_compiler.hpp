#pragma once

#include "modeler/bridge/model_wrapper.hpp"
#include "modeler/tables/chain_steps.hpp"
#include "modeler/tables/tables_result.hpp"
#include "modeler/tables/view_definitions.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarve::tables {

// The width of a column that sets none (or none that can be used).
inline constexpr std::int32_t default_column_width = 150;

// One compiled column of a table view.
struct ColumnSpec {
    std::string name;
    std::optional<bridge::Element> element;
    // The column usage's element id text.
    std::optional<std::string> column_id;
    // Empty when the column shows the row element itself, and always when `problem` is set.
    std::vector<ChainStep> steps;
    std::uint32_t fan_step_count = 0;
    ColRep representation = col_rep::qualified_name;
    std::optional<std::string> representation_argument;
    std::optional<std::string> deprecation_note;
    std::optional<std::string> default_value;
    std::optional<std::string> not_applicable_value;
    std::optional<std::string> column_filter;
    std::int32_t width = default_column_width;
    // Why the column cannot be computed; such a column renders no values.
    std::optional<std::string> problem;
    bool is_tree_column = false;
    bool is_legacy = false;
};

// Compiles every column of the view, tree column first. A problem confined to one column marks
// it and appends a note "Column `{}`: {}"; parallel fan-outs and model failures are errors.
TablesResult<std::vector<ColumnSpec>>
compile_column_chain(bridge::ViewUsageRef view, const ViewDefinitions& definitions, const ChainVocabulary* vocabulary,
                     const LegacyVocabulary* legacy_vocabulary, std::vector<ViewNote>& notes);

// A note for each column whose first step is not applicable to any of the rows.
TablesResult<std::vector<ViewNote>> check_column_applicability(const std::vector<ColumnSpec>& columns,
                                                               const std::vector<bridge::Element>& rows);

} // namespace quarve::tables
