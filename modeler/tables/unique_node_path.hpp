#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarve::tables {

// A node of a tree of labelled nodes, some of them keyed.
struct LabelledNode {
    std::string label;
    std::optional<std::string> key;
    std::vector<LabelledNode> children;
};

// What the search for a key found: no node, more than one, or the labels from a root down to the
// one node.
struct NodePathAnswer {
    enum class Kind { None, Ambiguous, Unique };
    Kind kind = Kind::None;
    std::vector<std::string> path;
};

// Searches every root depth first for nodes whose key equals `key` byte for byte; a node can
// match and have matching descendants too.
NodePathAnswer find_unique_node_path(const std::vector<LabelledNode>& roots, std::string_view key);

} // namespace quarve::tables
