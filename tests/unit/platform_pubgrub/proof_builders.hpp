#pragma once

// Hand-built derivation trees over string packages and integer ranges, for tests that check what
// is done with a proof.

#include "platform/pubgrub/derivation_tree.hpp"
#include "tests/unit/platform_pubgrub/int_ranges.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::pubgrub::testing {

using Tree = DerivationTree<std::string, Ranges>;
using TreePtr = DerivationTreePtr<std::string, Ranges>;
using Terms = std::vector<std::pair<std::string, Term<Ranges>>>;

inline TreePtr fact(External<std::string, Ranges> external) {
    return std::make_shared<const Tree>(Tree{std::move(external)});
}

inline TreePtr derived(TreePtr cause1, TreePtr cause2, Terms terms = {}, std::optional<std::size_t> shared_id = {}) {
    return std::make_shared<const Tree>(
        Tree{Derived<std::string, Ranges>{std::move(terms), shared_id, cause1, cause2}});
}

} // namespace platform::pubgrub::testing
