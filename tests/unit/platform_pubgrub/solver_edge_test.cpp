// Shapes of dependency graphs that must end cleanly: cycles, self-dependencies, empty sets,
// missing packages and versions whose dependencies cannot be listed.

#include "platform/pubgrub/collapse_no_versions.hpp"
#include "platform/pubgrub/report.hpp"
#include "platform/pubgrub/solver.hpp"
#include "tests/unit/platform_pubgrub/int_ranges.hpp"
#include "tests/unit/platform_pubgrub/registry.hpp"
#include "tests/unit/platform_pubgrub/tree_facts.hpp"

#include <fmt/format.h>
#include <algorithm>
#include <gtest/gtest.h>
#include <set>

namespace platform::pubgrub::testing {
namespace {

using Provider = TestProvider<Ranges>;
using RangesRelease = Release<Ranges>;
using RangesSolution = Solution<std::string, Version>;

const Ranges kAny = Ranges::full();

// The check itself is the `TEST_P` in solver_examples_test.cpp, so both files must be linked into
// one test program. In the cycle that rules out the newest version, a 2.0.0 needs b ^2.0.0, whose
// only version needs a ^1.0.0; that excludes a 2.0.0 and leaves a 1.0.0 with b 1.0.0. With two
// requirements on one package, ^1.0.0 drops nothing but <1.5.0 drops 1.9.0, so 1.4.0 is the
// highest left.
INSTANTIATE_TEST_SUITE_P(
    Shapes, SolvableRegistry,
    ::testing::Values(SolvableCase{"RootWithoutDependencies", {{"root", ver(1), {}}}, {{"root", ver(1)}}},
                      SolvableCase{"Cycle",
                                   {{"root", ver(1), {{"a", kAny}}},
                                    {"a", ver(1), {{"b", Ranges::caret(ver(1))}}},
                                    {"b", ver(1), {{"a", Ranges::caret(ver(1))}}}},
                                   {{"root", ver(1)}, {"a", ver(1)}, {"b", ver(1)}}},
                      SolvableCase{"CycleThatRulesOutTheNewestVersion",
                                   {{"root", ver(1), {{"a", kAny}}},
                                    {"a", ver(2), {{"b", Ranges::caret(ver(2))}}},
                                    {"a", ver(1), {{"b", Ranges::caret(ver(1))}}},
                                    {"b", ver(2), {{"a", Ranges::caret(ver(1))}}},
                                    {"b", ver(1), {{"a", Ranges::caret(ver(1))}}}},
                                   {{"root", ver(1)}, {"a", ver(1)}, {"b", ver(1)}}},
                      SolvableCase{"CycleThroughTheRoot",
                                   {{"root", ver(1), {{"a", kAny}}}, {"a", ver(1), {{"root", Ranges::caret(ver(1))}}}},
                                   {{"root", ver(1)}, {"a", ver(1)}}},
                      SolvableCase{"SelfDependencyThatHolds",
                                   {{"root", ver(1), {{"a", kAny}}}, {"a", ver(2), {{"a", Ranges::caret(ver(2))}}}},
                                   {{"root", ver(1)}, {"a", ver(2)}}},
                      SolvableCase{"SelfDependencyThatRulesItselfOut",
                                   {{"root", ver(1), {{"a", kAny}}},
                                    {"a", ver(2), {{"a", Ranges::caret(ver(1))}}},
                                    {"a", ver(1), {}}},
                                   {{"root", ver(1)}, {"a", ver(1)}}},
                      SolvableCase{"EmptySetRulesOutOneVersion",
                                   {{"root", ver(1), {{"a", kAny}}},
                                    {"a", ver(2), {{"b", Ranges::empty()}}},
                                    {"a", ver(1), {}},
                                    {"b", ver(1), {}}},
                                   {{"root", ver(1)}, {"a", ver(1)}}},
                      SolvableCase{"TwoRequirementsOnOnePackageBothApply",
                                   {{"root", ver(1), {{"a", Ranges::caret(ver(1))}, {"a", Ranges::below(ver(1, 5))}}},
                                    {"a", ver(1, 9), {}},
                                    {"a", ver(1, 4), {}},
                                    {"a", ver(1), {}}},
                                   {{"root", ver(1)}, {"a", ver(1, 4)}}}),
    [](const auto& info) { return info.param.name; });

struct FailingCase {
    std::string name;
    std::vector<RangesRelease> releases;
    // The order matters, since the lists are compared element by element.
    std::vector<std::string> facts; // of the collapsed proof, in walk order
};

class FailingShapes : public ::testing::TestWithParam<FailingCase> {};

TEST_P(FailingShapes, EndWithAProof) {
    Provider provider = make_provider(GetParam().releases);
    EXPECT_EQ(facts_of(collapse_no_versions(expect_no_solution(provider, ver(1)))), GetParam().facts);
}

// In the self-dependency case only a 1.0.0 exists and it needs a ^2.0.0. As no other version of a
// exists, the collapsed fact widens from 1.0.0 to every version and reads "a * -> a ^2.0.0". The
// unknown package ends the same way: having no version of ghost merges into the root's dependency
// on it.
INSTANTIATE_TEST_SUITE_P(
    Shapes, FailingShapes,
    ::testing::Values(
        FailingCase{"RootNeedsAnEmptySet", {{"root", ver(1), {{"a", Ranges::empty()}}}}, {"root 1.0.0 -> a ∅"}},
        FailingCase{"UnknownPackage", {{"root", ver(1), {{"ghost", kAny}}}}, {"root 1.0.0 -> ghost *"}},
        FailingCase{"SelfDependencyWithoutAnyVersionLeft",
                    {{"root", ver(1), {{"a", kAny}}}, {"a", ver(1), {{"a", Ranges::caret(ver(2))}}}},
                    {"a * -> a ^2.0.0", "root 1.0.0 -> a *"}},
        FailingCase{"CycleWithoutSolution",
                    {{"root", ver(1), {{"a", kAny}}},
                     {"a", ver(1), {{"b", Ranges::caret(ver(1))}}},
                     {"b", ver(1), {{"a", Ranges::caret(ver(2))}}}},
                    {"b ^1.0.0 -> a ^2.0.0", "a 1.0.0 -> b ^1.0.0", "root 1.0.0 -> a *"}},
        FailingCase{"RootRequiresAnotherVersionOfItself",
                    {{"root", ver(1), {{"root", Ranges::caret(ver(2))}}}},
                    {"root 1.0.0 -> root ^2.0.0"}}),
    [](const auto& info) { return info.param.name; });

TEST(SolverEdges, UnavailableDependenciesRuleOutTheVersion) {
    Provider provider = make_provider<Ranges>({{"root", ver(1), {{"a", kAny}}}, {"a", ver(1), {}}});
    // Version 2.0.0 is the highest, so it is chosen first. Its unavailable dependencies count
    // against that version alone, and the solve falls back to 1.0.0 without reporting an error.
    provider.add_unavailable("a", ver(2), "offline");
    EXPECT_EQ(solve(provider, std::string("root"), ver(1)), (RangesSolution{{"root", ver(1)}, {"a", ver(1)}}));

    // With its single version unavailable, a has nothing to fall back to and the solve ends in a
    // proof. The fact names "a *" and not 1.0.0, because collapsing has absorbed the absence of
    // other versions; the reason text survives it.
    Provider nothing_listed = make_provider<Ranges>({{"root", ver(1), {{"a", kAny}}}});
    nothing_listed.add_unavailable("a", ver(1), "offline");
    const auto tree = collapse_no_versions(expect_no_solution(nothing_listed, ver(1)));
    EXPECT_EQ(facts_of(tree), (std::vector<std::string>{"unavailable a *: offline", "root 1.0.0 -> a *"}));
}

TEST(SolverEdges, ProviderErrorsEndTheSolveNamingPackageAndVersion) {
    Provider failing_choice = make_provider<Ranges>({{"root", ver(1), {{"a", kAny}}}, {"a", ver(1), {}}});
    // The error is planted for a only, so the choice of root still succeeds and the solve gets as
    // far as its dependency.
    failing_choice.fail_choosing("a", "index unreachable");
    const auto choice = solve(failing_choice, std::string("root"), ver(1));
    // The error may be read only when there is no value, so this has to stop the test before
    // `error()` is called below.
    ASSERT_FALSE(choice.has_value());
    // `get_if` yields null when the error holds another alternative, hence the fatal check before
    // the pointer is used.
    const auto* choosing = std::get_if<ErrorChoosingVersion<std::string, std::string>>(&choice.error());
    ASSERT_NE(choosing, nullptr);
    EXPECT_EQ(choosing->package, "a");
    EXPECT_EQ(choosing->error, "index unreachable");

    // Choosing a now succeeds with 3.0.0, its one version, and the failure comes one step later.
    // By then a version is known, so this error carries it besides the package.
    Provider failing_listing = make_provider<Ranges>({{"root", ver(1), {{"a", kAny}}}, {"a", ver(3), {}}});
    failing_listing.fail_dependencies("a", "broken metadata");
    const auto listing = solve(failing_listing, std::string("root"), ver(1));
    ASSERT_FALSE(listing.has_value());
    const auto* retrieving =
        std::get_if<ErrorRetrievingDependencies<std::string, Ranges, std::string>>(&listing.error());
    ASSERT_NE(retrieving, nullptr);
    EXPECT_EQ(retrieving->package, "a");
    EXPECT_EQ(retrieving->version, ver(3));
    EXPECT_EQ(retrieving->error, "broken metadata");
}

TEST(SolverEdges, DependenciesOfAVersionAreAskedOnce) {
    // Backtracking here re-decides packages; their dependencies are already known.
    Provider provider = make_provider(partial_satisfier_example());
    ASSERT_TRUE(solve(provider, std::string("root"), ver(1)).has_value());
    // The set drops repeated pairs, so equal sizes mean that no package and version was requested
    // twice. Requests for different versions of one package are still allowed.
    const std::set<std::pair<std::string, Version>> distinct(provider.dependency_requests.begin(),
                                                             provider.dependency_requests.end());
    EXPECT_EQ(distinct.size(), provider.dependency_requests.size());
}

TEST(SolverEdges, HighestPriorityIsDecidedFirstAndTiesGoToThePackageMetFirst) {
    // The test provider prefers packages with fewer allowed versions.
    Provider provider =
        make_provider<Ranges>({{"root", ver(1), {{"many", kAny}, {"one", kAny}, {"tie1", kAny}, {"tie2", kAny}}},
                               {"many", ver(1), {}},
                               {"many", ver(2), {}},
                               {"many", ver(3), {}},
                               {"one", ver(1), {}},
                               {"tie1", ver(1), {}},
                               {"tie1", ver(2), {}},
                               {"tie2", ver(1), {}},
                               {"tie2", ver(2), {}}});
    // Counting allowed versions gives one 1, tie1 and tie2 2 each, and many 3, which become
    // priorities -1, -2, -2 and -3. The root comes first because its dependencies are unknown
    // until it is decided, and tie1 precedes tie2 because the root lists it first.
    ASSERT_TRUE(solve(provider, std::string("root"), ver(1)).has_value());
    EXPECT_EQ(provider.chosen_packages, (std::vector<std::string>{"root", "one", "tie1", "tie2", "many"}));
}

TEST(SolverEdges, AHopelessVersionFoundLateDoesNotUndoEveryEarlierDecision) {
    // Sixty single-version packages are decided first; only then does "late" turn out to have a
    // newest version whose dependency does not exist.
    constexpr int kEarly = 60;
    // Two versions give "late" priority -2, below the -1 of every early package, so it waits until
    // all of them are decided even though the root lists it first.
    std::vector<RangesRelease> releases{
        {"root", ver(1), {{"late", kAny}}}, {"late", ver(2), {{"ghost", kAny}}}, {"late", ver(1), {}}};
    for (int index = 0; index < kEarly; ++index) {
        const std::string name = fmt::format("early{}", index);
        // The root is reached by index on every pass because the `push_back` below may reallocate
        // the vector, which would leave a reference taken before the loop dangling.
        releases[0].dependencies.emplace_back(name, kAny);
        releases.push_back({name, ver(1), {}});
    }
    Provider provider = make_provider(releases);
    const auto solution = solve(provider, std::string("root"), ver(1));
    ASSERT_TRUE(solution.has_value());
    EXPECT_EQ(solution->at("late"), ver(1));
    // Root, each early package, "late" twice and "ghost": nothing decided again.
    EXPECT_EQ(provider.chosen_packages.size(), kEarly + 4u);
}

// Answers every question with a version the allowed set does not hold.
struct OutOfRangeProvider {
    using Package = std::string;
    using VersionSet = Ranges;
    using Priority = int;
    using Error = std::string;

    // A constant is enough, since the solve does not get past its first package.
    Priority prioritize(const Package&, const Ranges&) const { return 0; }
    // The root may only be 1.0.0, so the very first answer, 99.0.0, already lies outside the
    // allowed set.
    std::expected<std::optional<Version>, Error> choose_version(const Package&, const Ranges&) { return ver(99); }
    std::expected<Dependencies<Package, Ranges>, Error> get_dependencies(const Package&, const Version&) {
        return DependencyList<Package, Ranges>{};
    }
};

TEST(SolverEdges, AVersionOutsideTheAllowedSetIsAProgrammingError) {
    OutOfRangeProvider provider;
    // A provider that breaks its contract causes an exception and not an error value, which keeps
    // it apart from provider errors and from a missing solution. The cast discards the result,
    // which is of no interest here.
    EXPECT_THROW((void)solve(provider, std::string("root"), ver(1)), InternalError);
}

} // namespace
} // namespace platform::pubgrub::testing
