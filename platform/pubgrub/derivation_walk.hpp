#pragma once

#include "platform/pubgrub/derivation_tree.hpp"

#include <vector>

namespace platform::pubgrub {

// Calls `visit(const External&)` for every external fact of the tree, depth first, the first
// cause of each derived node before its second. A shared node is visited once per reference.
// Iterative, so deep proofs cannot exhaust the stack.
template <class P, VersionSet VS, class Visitor>
void for_each_external(const DerivationTree<P, VS>& tree, Visitor&& visit) {
    std::vector<const DerivationTree<P, VS>*> pending{&tree};
    while (!pending.empty()) {
        const DerivationTree<P, VS>* node = pending.back();
        pending.pop_back();
        if (const auto* external = node->external()) {
            visit(*external);
            continue;
        }
        const auto& derived = *node->derived();
        pending.push_back(derived.cause2.get());
        pending.push_back(derived.cause1.get());
    }
}

} // namespace platform::pubgrub
