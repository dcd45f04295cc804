/*
 * Builds the rows that one model element gives in a table. Each column's chain is run first, and
 * its outcomes are kept with the path of elements they went through. Without fan-out the first
 * outcome of each column makes a single row. With it, the paths of all columns are merged into one
 * tree, and each leaf becomes a row that takes from each column the outcome nearest to that leaf.
 * Group records go into the caller's registry, which rows refer to by position.
 */
#include "modeler/tables/table_rows.hpp"

#include "modeler/bridge/property_getters.hpp"
#include "modeler/tables/cell_edit_reason.hpp"
#include "modeler/tables/column_source_location.hpp"
#include "modeler/tables/fan_tree.hpp"
#include "modeler/tables/result_try.hpp"

#include <limits>
#include <map>

namespace quarve::tables {

namespace {

std::vector<bridge::Element> clone_elements(const std::vector<bridge::Element>& elements) {
    std::vector<bridge::Element> copies;
    copies.reserve(elements.size());
    for (const bridge::Element& element : elements)
        copies.push_back(element.view().to_owned());
    return copies;
}

// A chain failure as the row builder reports it: Python failures unchanged, others internal.
TablesError chain_failure(TablesError error) {
    if (error.is<TablesError::Python>() || error.is<TablesError::Internal>()) return error;
    return TablesError::internal(tables_error_display(error));
}

} // namespace

// Needed because one outcome can serve several rows of a fan-out: moving it into the first would
// leave nothing for the next.
ChainOutcome clone_outcome(const ChainOutcome& outcome) {
    StepResult result = std::visit(
        [](const auto& r) -> StepResult {
            using R = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<R, step_result::Values>)
                return step_result::Values{clone_elements(r.elements), r.truncated};
            else
                return r;
        },
        outcome.result);
    std::optional<bridge::Element> input;
    if (outcome.input) input = outcome.input->view().to_owned();
    return ChainOutcome{clone_elements(outcome.path), std::move(result), std::move(input), outcome.complete,
                        outcome.owned_elsewhere, outcome.feature_exists};
}

// Row key "r" with path identifiers "a" and "b" gives "r#a#b"; an empty path leaves the key
// unchanged.
std::string expansion_row_key(std::string row_key, const RowExpansion& expansion) {
    for (const std::string& id : expansion.path_ids) {
        row_key += '#';
        row_key += id;
    }
    return row_key;
}

ColumnDescriptors build_column_descriptors(const std::vector<ColumnSpec>& columns) {
    ColumnDescriptors descriptors;
    descriptors.reserve(columns.size());
    for (const ColumnSpec& column : columns) {
        ColumnDescriptor descriptor{
            column.name,          column_is_editable(column),  column.representation, column.representation_argument,
            column.default_value, column.not_applicable_value, column.problem,        column.fan_step_count,
            std::nullopt};
        if (column.element) descriptor.location = element_source_link(column.element->view());
        // Columns are keyed by name, so of two with the same name the later descriptor remains.
        descriptors.insert_or_assign(column.name, std::move(descriptor));
    }
    return descriptors;
}

TablesResult<std::vector<RowExpansion>> build_table_rows(bridge::ElementRef row, const std::vector<ColumnSpec>& columns,
                                                         RowGroupRegistry& registry, std::string_view row_prefix,
                                                         bool fan, std::optional<bridge::ElementRef> hierarchy_usage) {
    // One cache serves all columns of this row and ends with the call.
    UsageCandidateCache memo;
    std::vector<std::vector<ChainOutcome>> results(columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const ColumnSpec& column = columns[c];
        // A column with a problem keeps an empty list of outcomes, so its place in each row holds
        // no value and the positions of the others do not shift.
        if (column.problem) continue;
        std::span<const ChainStep> steps(column.steps);
        bridge::ElementRef start = row;
        // The usage already is what this first step would lead to, so the chain starts from it and
        // the step is skipped.
        if (hierarchy_usage && !steps.empty() && steps.front().family == CalculationFamily::UsageHTV) {
            start = *hierarchy_usage;
            steps = steps.subspan(1);
        }
        auto ran = execute_chain(start, steps, {}, false, std::nullopt, false, memo, results[c]);
        // One failing column fails the whole row; no partial result is returned.
        if (!ran) return std::unexpected(chain_failure(std::move(ran.error())));
    }

    std::vector<RowExpansion> expansions;
    if (!fan) {
        RowExpansion expansion;
        expansion.values.reserve(columns.size());
        for (auto& outcomes : results) {
            if (outcomes.empty())
                expansion.values.emplace_back();
            else
                expansion.values.emplace_back(std::move(outcomes.front()));
        }
        expansions.push_back(std::move(expansion));
        return expansions;
    }

    // The fan-out tree: children in their order of first insertion; `elements` by node.
    QUARVE_TABLES_TRY(row_id, bridge::element_element_id(row));
    FanTree tree(row_id.text());
    // Slot 0 is the root, which stands for the row itself and stays empty. Each added node appends
    // one element, so this relies on the tree numbering its nodes consecutively.
    std::vector<std::optional<bridge::Element>> elements(1);
    std::vector<std::map<std::vector<std::string>, std::size_t>> by_path(columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c) {
        for (std::size_t r = 0; r < results[c].size(); ++r) {
            std::vector<std::string> ids;
            std::size_t at = 0;
            for (const bridge::Element& element : results[c][r].path) {
                QUARVE_TABLES_TRY(id, bridge::element_element_id(element.view()));
                ids.push_back(id.text());
                auto [next, added] = tree.child(at, ids.back());
                if (added) elements.push_back(element.view().to_owned());
                at = next;
            }
            // When two outcomes of a column have the same path, the first one stays.
            by_path[c].try_emplace(std::move(ids), r);
        }
    }

    // Depth first, children in order; one expansion per leaf.
    std::vector<std::size_t> trail;
    // Makes the row for one leaf from the nodes between root and leaf. With an empty registry,
    // leaves a/b and a/c give the rows group indices 0, 1, 2 and 0, 1, 3: the root and "a" are
    // shared.
    auto emit = [&](const std::vector<std::size_t>& path_nodes) -> TablesResult<void> {
        RowExpansion expansion;
        std::vector<std::string> ids;
        for (std::size_t depth = 0; depth < path_nodes.size(); ++depth) {
            std::size_t node = path_nodes[depth];
            if (depth > 0) {
                expansion.path.push_back(elements[node]->view().to_owned());
                ids.push_back(tree.id(node));
            }
            // At depth 0 the identifiers are still empty, so this key is the row's own group. The
            // prefix keeps equal paths under different prefixes apart.
            auto key = std::make_pair(std::string(row_prefix), ids);
            auto found = registry.index.find(key);
            if (found == registry.index.end()) {
                if (registry.size() > std::numeric_limits<std::uint32_t>::max())
                    return std::unexpected(TablesError::internal("more table groups than a u32 can index"));
                std::optional<SourceLink> location;
                if (depth > 0)
                    location = element_source_link(elements[node]->view());
                else
                    location = element_source_link(row);
                found = registry.index.emplace(std::move(key), registry.add(RowGroup{tree.id(node), std::move(location)}))
                            .first;
            }
            expansion.group_indices.push_back(found->second);
        }
        expansion.values.reserve(columns.size());
        for (std::size_t c = 0; c < columns.size(); ++c) {
            std::optional<ChainOutcome> value;
            // Looks for the longest path that the column has an outcome for. For leaf a/b it tries
            // a/b, then a, then the empty path, so a column that does not fan out repeats its
            // value on each row.
            for (std::size_t length = ids.size() + 1; length-- > 0;) {
                std::vector<std::string> prefix(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(length));
                auto hit = by_path[c].find(prefix);
                if (hit == by_path[c].end()) continue;
                value = clone_outcome(results[c][hit->second]);
                break;
            }
            expansion.values.push_back(std::move(value));
        }
        // Moved last, since the groups and the lookups above still read the identifiers.
        expansion.path_ids = std::move(ids);
        expansions.push_back(std::move(expansion));
        return {};
    };
    // Each entry is a node and the index of its next child to visit; `trail` holds the same nodes
    // and must be pushed and popped together with the stack.
    std::vector<std::pair<std::size_t, std::size_t>> stack{{0, 0}};
    trail.push_back(0);
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        // A leaf is emitted once, because the next test pops it in the same turn. If no column
        // gave a path, the root is the leaf and the row still appears once.
        if (tree.children(node).empty()) {
            QUARVE_TABLES_TRY_VOID(emit(trail));
        }
        if (next == tree.children(node).size()) {
            stack.pop_back();
            trail.pop_back();
            continue;
        }
        // The index is advanced before the push, which may move the stack's storage and leave
        // `node` and `next` dangling.
        std::size_t child = tree.children(node)[next++];
        stack.emplace_back(child, 0);
        trail.push_back(child);
    }
    return expansions;
}

} // namespace quarve::tables
