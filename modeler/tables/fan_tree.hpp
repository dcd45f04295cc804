#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quarve::tables {

// The fan-out tree of one row element, by element id text: node 0 is the row element, children
// keep the order of their first insertion, and a child is found by id in constant time, so a fan
// step with k values costs O(k).
class FanTree {
public:
    explicit FanTree(std::string root_id) { nodes_.push_back(Node{std::move(root_id), {}, {}}); }

    // The child of `parent` with the id, appended when new; `second` tells whether it was.
    std::pair<std::size_t, bool> child(std::size_t parent, const std::string& id) {
        auto [found, added] = nodes_[parent].index.try_emplace(id, nodes_.size());
        if (!added) return {found->second, false};
        std::size_t node = nodes_.size();
        nodes_[parent].children.push_back(node);
        nodes_.push_back(Node{id, {}, {}});
        return {node, true};
    }

    const std::string& id(std::size_t node) const { return nodes_[node].id; }
    const std::vector<std::size_t>& children(std::size_t node) const { return nodes_[node].children; }
    std::size_t size() const { return nodes_.size(); }

private:
    struct Node {
        std::string id;
        std::vector<std::size_t> children;
        std::unordered_map<std::string, std::size_t> index;
    };
    std::vector<Node> nodes_;
};

} // namespace quarve::tables
