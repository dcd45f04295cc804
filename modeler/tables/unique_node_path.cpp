#include "modeler/tables/unique_node_path.hpp"

#include <utility>

namespace quarve::tables {

NodePathAnswer find_unique_node_path(const std::vector<LabelledNode>& roots, std::string_view key) {
    // Walked with an explicit stack: a deep tree must not exhaust the thread's stack. Each entry is
    // a node and its depth; `labels` holds the labels of the open path.
    std::vector<std::pair<const LabelledNode*, std::size_t>> pending;
    for (auto root = roots.rbegin(); root != roots.rend(); ++root)
        pending.emplace_back(&*root, 0);
    std::vector<std::string> labels;
    NodePathAnswer answer;
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        labels.resize(depth);
        labels.push_back(node->label);
        if (node->key && *node->key == key) {
            if (answer.kind == NodePathAnswer::Kind::Unique) return {NodePathAnswer::Kind::Ambiguous, {}};
            answer = {NodePathAnswer::Kind::Unique, labels};
        }
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child)
            pending.emplace_back(&*child, depth + 1);
    }
    return answer;
}

} // namespace quarve::tables
