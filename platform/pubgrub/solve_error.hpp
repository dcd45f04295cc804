#pragma once

#include "platform/pubgrub/derivation_tree.hpp"

#include <variant>

namespace platform::pubgrub {

// No choice of versions satisfies every requirement; the tree proves it.
template <class P, VersionSet VS>
struct NoSolution {
    DerivationTree<P, VS> derivation;
};

// The provider failed to list what `package` at `version` depends on.
template <class P, VersionSet VS, class E>
struct ErrorRetrievingDependencies {
    P package;
    VersionOf<VS> version;
    E error;
};

// The provider failed to choose a version of `package`.
template <class P, class E>
struct ErrorChoosingVersion {
    P package;
    E error;
};

template <class P, VersionSet VS, class E>
using SolveError = std::variant<NoSolution<P, VS>, ErrorRetrievingDependencies<P, VS, E>, ErrorChoosingVersion<P, E>>;

} // namespace platform::pubgrub
