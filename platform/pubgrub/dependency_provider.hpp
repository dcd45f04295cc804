#pragma once

#include "platform/pubgrub/version_set.hpp"

#include <concepts>
#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace platform::pubgrub {

// A package type the solver can key its tables with.
template <class P>
concept Package = std::copyable<P> && std::equality_comparable<P> && requires(const P& package) {
    { std::hash<P>{}(package) } -> std::convertible_to<std::size_t>;
};

// What one package version needs: each pair must hold. Pairs for the same package all apply.
template <class P, VersionSet VS>
using DependencyList = std::vector<std::pair<P, VS>>;

// The provider cannot tell what a version depends on; the version is then never selected.
struct Unavailable {
    std::string reason;
};

template <class P, VersionSet VS>
using Dependencies = std::variant<DependencyList<P, VS>, Unavailable>;

// The questions the solver asks while it searches, one at a time:
// - `prioritize`: how urgent deciding an undecided package is, given its allowed versions. The
//   greatest priority is decided first; among equal ones, the package met first.
// - `choose_version`: a version of the package inside `allowed`, or none when no such version
//   exists (the solver then learns that the package has no version there and backtracks).
// - `get_dependencies`: what the chosen version needs.
// A provider error ends the solve.
template <class DP>
concept DependencyProvider = Package<typename DP::Package> && VersionSet<typename DP::VersionSet> &&
    std::totally_ordered<typename DP::Priority> &&
    requires(DP& provider, const typename DP::Package& package, const typename DP::VersionSet& allowed,
             const VersionOf<typename DP::VersionSet>& version) {
    typename DP::Error;
    { provider.prioritize(package, allowed) } -> std::convertible_to<typename DP::Priority>;
    {
        provider.choose_version(package, allowed)
        } -> std::same_as<std::expected<std::optional<VersionOf<typename DP::VersionSet>>, typename DP::Error>>;
    {
        provider.get_dependencies(package, version)
        }
        -> std::same_as<std::expected<Dependencies<typename DP::Package, typename DP::VersionSet>, typename DP::Error>>;
};

} // namespace platform::pubgrub
