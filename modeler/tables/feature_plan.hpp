#pragma once

#include "modeler/bridge/model_wrapper.hpp"
#include "modeler/tables/feature_tree.hpp"
#include "modeler/tables/stop_check.hpp"
#include "modeler/tables/tables_result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quarve::tables {

// One row of a hierarchical table with the rows below it.
struct PlannedNode {
    // The node's path, "/" and its row key.
    std::string row_id;
    std::vector<PlannedNode> children;
    bridge::Element element;
    // The usage through which the hierarchy reached the row, when the tree recorded it.
    std::optional<bridge::Element> reaching_usage;
    // The row key occurs at least twice in the forest, so editing one row would change others.
    bool duplicate = false;
};

struct FeaturePlan {
    std::vector<FeatureTreeNode> roots;
    FeatureTree tree;
    std::vector<PlannedNode> planned;
    bridge::Element root_type;
    std::unordered_map<std::string, std::uint32_t> repeated_keys;
    std::uint32_t root_filter_errors = 0;
    std::uint32_t plan_filter_errors = 0;
};

std::string format_slash_pair(std::string_view first, std::string_view second);

// Adds 1 under the row key of every node with a row, in every subtree; an overflow is internal.
TablesResult<void> count_tree_keys(const std::vector<FeatureTreeNode>& roots,
                                   std::unordered_map<std::string, std::uint32_t>& counts);

// The tree of the one definition the view exposes, filtered and keyed row by row. `stop` is asked
// before each top-level feature and each root node.
TablesResult<FeaturePlan> plan_feature_tree(bridge::ViewUsageRef view, std::string_view display_name,
                                            bridge::StdlibRef stdlib, const StopCheck& stop = never_stop);

} // namespace quarve::tables
