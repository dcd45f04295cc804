#pragma once

// Short texts for the external facts of a derivation tree, so tests can compare whole proofs.

#include "platform/pubgrub/derivation_walk.hpp"

#include <fmt/format.h>
#include <string>
#include <vector>

namespace platform::pubgrub::testing {

template <class P, VersionSet VS>
struct FactText {
    std::string operator()(const NotRoot<P, VS>& fact) const {
        return fmt::format("not root {} {}", fact.package, fact.version);
    }
    std::string operator()(const NoVersions<P, VS>& fact) const {
        return fmt::format("no versions {} {}", fact.package, fact.versions);
    }
    std::string operator()(const FromDependencyOf<P, VS>& fact) const {
        return fmt::format("{} {} -> {} {}", fact.package, fact.versions, fact.dependency, fact.dependency_versions);
    }
    std::string operator()(const UnavailableDependencies<P, VS>& fact) const {
        return fmt::format("unavailable {} {}: {}", fact.package, fact.versions, fact.reason);
    }
};

// The facts in the order the walker visits them.
template <class P, VersionSet VS>
std::vector<std::string> facts_of(const DerivationTree<P, VS>& tree) {
    std::vector<std::string> facts;
    for_each_external(tree, [&](const External<P, VS>& fact) { facts.push_back(std::visit(FactText<P, VS>{}, fact)); });
    return facts;
}

} // namespace platform::pubgrub::testing
