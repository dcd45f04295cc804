#pragma once

// Builds test registries from release tables and runs solves from a package named "root".

#include "platform/pubgrub/solver.hpp"
#include "tests/unit/platform_pubgrub/int_ranges.hpp"
#include "tests/unit/platform_pubgrub/test_provider.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace platform::pubgrub::testing {

template <VersionSet VS>
struct Release {
    std::string package;
    VersionOf<VS> version;
    DependencyList<std::string, VS> dependencies;
};

template <VersionSet VS>
TestProvider<VS> make_provider(const std::vector<Release<VS>>& releases) {
    TestProvider<VS> provider;
    for (const auto& release : releases)
        provider.add(release.package, release.version, release.dependencies);
    return provider;
}

// The proof of a solve from "root" that must fail for want of a solution.
template <VersionSet VS>
DerivationTree<std::string, VS> expect_no_solution(TestProvider<VS>& provider, const VersionOf<VS>& root_version) {
    auto solution = solve(provider, std::string("root"), root_version);
    if (solution) {
        ADD_FAILURE() << "expected no solution";
        return {NotRoot<std::string, VS>{"root", root_version}};
    }
    const auto* failure = std::get_if<NoSolution<std::string, VS>>(&solution.error());
    if (!failure) {
        ADD_FAILURE() << "expected no solution, got a provider error";
        return {NotRoot<std::string, VS>{"root", root_version}};
    }
    return failure->derivation;
}

// A registry and the solution a solve from "root" at 1.0.0 must find; the test that checks
// it is shared by every file that instantiates `SolvableRegistry`.
struct SolvableCase {
    std::string name;
    std::vector<Release<Ranges>> releases;
    Solution<std::string, Version> expected;
};

class SolvableRegistry : public ::testing::TestWithParam<SolvableCase> {};

// The published example whose conflict needs two assignments of one package to show up: solving
// it backtracks and re-decides packages.
inline std::vector<Release<Ranges>> partial_satisfier_example() {
    return {{"root", ver(1), {{"foo", Ranges::caret(ver(1))}, {"target", Ranges::caret(ver(2))}}},
            {"foo", ver(1, 1), {{"left", Ranges::caret(ver(1))}, {"right", Ranges::caret(ver(1))}}},
            {"foo", ver(1), {}},
            {"left", ver(1), {{"shared", Ranges::at_least(ver(1))}}},
            {"right", ver(1), {{"shared", Ranges::below(ver(2))}}},
            {"shared", ver(2), {}},
            {"shared", ver(1), {{"target", Ranges::caret(ver(1))}}},
            {"target", ver(2), {}},
            {"target", ver(1), {}}};
}

inline std::string lines(const std::vector<std::string>& lines) { return fmt::format("{}", fmt::join(lines, "\n")); }

} // namespace platform::pubgrub::testing
