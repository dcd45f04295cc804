// The worked examples that come with the published description of the algorithm.

#include "platform/pubgrub/collapse_no_versions.hpp"
#include "platform/pubgrub/report.hpp"
#include "platform/pubgrub/solver.hpp"
#include "tests/unit/platform_pubgrub/int_ranges.hpp"
#include "tests/unit/platform_pubgrub/registry.hpp"
#include "tests/unit/platform_pubgrub/test_provider.hpp"
#include "tests/unit/platform_pubgrub/tree_facts.hpp"

#include <gtest/gtest.h>

namespace platform::pubgrub::testing {
namespace {

using Provider = TestProvider<Ranges>;
using RangesRelease = Release<Ranges>;

// The parameter type is fixed to `Ranges` here because template deduction cannot work out the
// version set from nested braces. Callers can thus pass a bare release table.
Provider registry(const std::vector<RangesRelease>& releases) { return make_provider(releases); }

// This body runs for every instantiation of the suite, including the "Shapes" cases in
// solver_edge_test.cpp, so it must hold for any registry whose root is at 1.0.0.
TEST_P(SolvableRegistry, FindsTheSolution) {
    Provider provider = registry(GetParam().releases);
    const auto solution = solve(provider, std::string("root"), ver(1));
    ASSERT_TRUE(solution.has_value());
    // The whole map is compared, so a package that was tried and then dropped must not linger in
    // the solution.
    EXPECT_EQ(*solution, GetParam().expected);
}

// When avoiding a conflict, foo 1.1.0 needs bar ^2.0.0 against the root's ^1.0.0, so foo falls
// back to 1.0.0 and bar may take 1.1.0. When resolving one, foo 2.0.0 needs bar, whose only
// version wants foo ^1.0.0; foo 1.0.0 then needs no bar at all. In the last case foo 1.1.0 brings
// in left and right, which together leave shared 1.0.0, and that needs target ^1.0.0 while the
// root asks for ^2.0.0.
INSTANTIATE_TEST_SUITE_P(
    Published, SolvableRegistry,
    ::testing::Values(SolvableCase{"NoConflicts",
                                   {{"root", ver(1), {{"foo", Ranges::caret(ver(1))}}},
                                    {"foo", ver(1), {{"bar", Ranges::caret(ver(1))}}},
                                    {"bar", ver(1), {}},
                                    {"bar", ver(2), {}}},
                                   {{"root", ver(1)}, {"foo", ver(1)}, {"bar", ver(1)}}},
                      SolvableCase{"AvoidingConflictDuringDecisionMaking",
                                   {{"root", ver(1), {{"foo", Ranges::caret(ver(1))}, {"bar", Ranges::caret(ver(1))}}},
                                    {"foo", ver(1, 1), {{"bar", Ranges::caret(ver(2))}}},
                                    {"foo", ver(1), {}},
                                    {"bar", ver(1), {}},
                                    {"bar", ver(1, 1), {}},
                                    {"bar", ver(2), {}}},
                                   {{"root", ver(1)}, {"foo", ver(1)}, {"bar", ver(1, 1)}}},
                      SolvableCase{"PerformingConflictResolution",
                                   {{"root", ver(1), {{"foo", Ranges::at_least(ver(1))}}},
                                    {"foo", ver(2), {{"bar", Ranges::caret(ver(1))}}},
                                    {"foo", ver(1), {}},
                                    {"bar", ver(1), {{"foo", Ranges::caret(ver(1))}}}},
                                   {{"root", ver(1)}, {"foo", ver(1)}}},
                      SolvableCase{"ConflictResolutionWithAPartialSatisfier",
                                   partial_satisfier_example(),
                                   {{"root", ver(1)}, {"foo", ver(1)}, {"target", ver(2)}}}),
    [](const auto& info) { return info.param.name; });

TEST(PublishedFailures, LinearErrorReporting) {
    // The chain leads from foo through bar to baz ^3.0.0, while the root also wants baz ^1.0.0.
    // The two ranges share no version, and foo has no other version to try.
    Provider provider = registry({{"root", ver(1), {{"foo", Ranges::caret(ver(1))}, {"baz", Ranges::caret(ver(1))}}},
                                  {"foo", ver(1), {{"bar", Ranges::caret(ver(2))}}},
                                  {"bar", ver(2), {{"baz", Ranges::caret(ver(3))}}},
                                  {"baz", ver(1), {}},
                                  {"baz", ver(3), {}}});
    // Only foo 1.0.0 exists within ^1.0.0, so collapsing widens its fact to the whole range, and
    // the report can speak of "foo ^1.0.0".
    const auto tree = collapse_no_versions(expect_no_solution(provider, ver(1)));
    EXPECT_EQ(facts_of(tree), (std::vector<std::string>{"foo ^1.0.0 -> bar ^2.0.0", "bar ^2.0.0 -> baz ^3.0.0",
                                                        "root 1.0.0 -> foo ^1.0.0", "root 1.0.0 -> baz ^1.0.0"}));
    // Both remaining facts come straight from the root, so they share the closing sentence and do
    // not need a step of their own.
    EXPECT_EQ(report(tree), lines({
                                "Because foo ^1.0.0 depends on bar ^2.0.0 and bar ^2.0.0 depends on baz ^3.0.0, "
                                "foo ^1.0.0 depends on baz ^3.0.0.",
                                "So, because root 1.0.0 depends on foo ^1.0.0 and root 1.0.0 depends on baz ^1.0.0, "
                                "version solving failed.",
                            }));
}

TEST(PublishedFailures, BranchingErrorReporting) {
    // Each foo version fails on its own: 1.0.0 needs b ^1.0.0 but reaches b ^2.0.0 through a, and
    // 1.1.0 has the same clash over y through x. The proof therefore needs one branch for each
    // version.
    Provider provider = registry({{"root", ver(1), {{"foo", Ranges::caret(ver(1))}}},
                                  {"foo", ver(1), {{"a", Ranges::caret(ver(1))}, {"b", Ranges::caret(ver(1))}}},
                                  {"foo", ver(1, 1), {{"x", Ranges::caret(ver(1))}, {"y", Ranges::caret(ver(1))}}},
                                  {"a", ver(1), {{"b", Ranges::caret(ver(2))}}},
                                  {"b", ver(1), {}},
                                  {"b", ver(2), {}},
                                  {"x", ver(1), {{"y", Ranges::caret(ver(2))}}},
                                  {"y", ver(1), {}},
                                  {"y", ver(2), {}}});
    // Here ^1.0.0 holds two foo versions, so the dependency facts keep naming single ones. The
    // gaps around them fold into a conclusion instead: ^1.0.0 without 1.1.0 is >=1.0.0, <1.1.0
    // together with everything from 1.1.1 up to 2.0.0, printed as ^1.1.1.
    const auto tree = collapse_no_versions(expect_no_solution(provider, ver(1)));
    // The facts of the 1.0.0 branch come before those of 1.1.0, and the root's dependency, which
    // turns the ban on foo into a failure, comes last.
    EXPECT_EQ(facts_of(tree),
              (std::vector<std::string>{"a ^1.0.0 -> b ^2.0.0", "foo 1.0.0 -> a ^1.0.0", "foo 1.0.0 -> b ^1.0.0",
                                        "x ^1.0.0 -> y ^2.0.0", "foo 1.1.0 -> x ^1.0.0", "foo 1.1.0 -> y ^1.0.0",
                                        "root 1.0.0 -> foo ^1.0.0"}));
    // The explanation of why the versions below 1.1.0 fail is needed again further down, so
    // it is numbered and referred back to.
    EXPECT_EQ(report(tree),
              lines({
                  "Because a ^1.0.0 depends on b ^2.0.0 and foo 1.0.0 depends on a ^1.0.0, "
                  "foo 1.0.0 depends on b ^2.0.0.",
                  "And because foo 1.0.0 depends on b ^1.0.0, foo >=1.0.0, <1.1.0 or ^1.1.1 is forbidden. (1)",
                  "",
                  "Because x ^1.0.0 depends on y ^2.0.0 and foo 1.1.0 depends on x ^1.0.0, "
                  "foo 1.1.0 depends on y ^2.0.0.",
                  "And because foo 1.1.0 depends on y ^1.0.0, foo 1.1.0 is forbidden.",
                  "And because foo >=1.0.0, <1.1.0 or ^1.1.1 is forbidden (1), foo ^1.0.0 is forbidden.",
                  "So, because root 1.0.0 depends on foo ^1.0.0, version solving failed.",
              }));
}

} // namespace
} // namespace platform::pubgrub::testing
