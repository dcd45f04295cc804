#pragma once

#include "modeler/tables/matrix_assembly.hpp"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace quarve::tables {

// An editable matrix's build: every row and column a Definition, exactly one Type exposed by the
// cellView (where new traceabilities go), and the Usages of that Type that represent each axis
// Definition, with notes for Definitions that have none or several.
TablesResult<PopulatedMatrix> build_editable_matrix(bridge::ModelRef model, const ViewDefinitions& definitions,
                                                    std::string_view view_path, LoadProgress* progress);

// The axis entries with the note of a Definition that no Usage, or several, of the cell type
// represent; `usage_counts` counts the tree nodes keyed by each Definition's id text.
std::vector<MatrixAxisElement> annotate_axis_definitions(std::vector<MatrixAxisElement> axis,
                                                         const std::unordered_map<std::string, std::uint32_t>& usage_counts);

// The summaries of the axis entries whose id is in `ids`, rows first, each id once.
std::vector<ElementSummary> unmatched_definition_summaries(const std::vector<MatrixAxisElement>& rows,
                                                           const std::vector<bridge::Element>& row_elements,
                                                           const std::vector<MatrixAxisElement>& columns,
                                                           const std::vector<bridge::Element>& column_elements,
                                                           const IdTextSet& ids);

} // namespace quarve::tables
