// Solving over a set type that is not canonical: exclusion sets never compare equal to the
// empty set, so only the provider finds out that no version is left.

#include "platform/pubgrub/collapse_no_versions.hpp"
#include "platform/pubgrub/solver.hpp"
#include "tests/unit/platform_pubgrub/discrete_set.hpp"
#include "tests/unit/platform_pubgrub/registry.hpp"
#include "tests/unit/platform_pubgrub/tree_facts.hpp"

#include <gtest/gtest.h>

namespace platform::pubgrub::testing {
namespace {

using DiscreteSetProvider = TestProvider<DiscreteSet>;

TEST(DiscreteSetSolving, ExclusionSetsNarrowTheChoice) {
    DiscreteSetProvider provider = make_provider<DiscreteSet>({{"root", 0, {{"a", DiscreteSet::full()}}},
                                                               {"a", 0, {{"b", DiscreteSet::all_but({1})}}},
                                                               {"a", 1, {{"b", DiscreteSet::empty()}}},
                                                               {"b", 0, {}},
                                                               {"b", 1, {}}});
    const auto solution = solve(provider, std::string("root"), std::uint64_t{0});
    ASSERT_TRUE(solution.has_value());
    EXPECT_EQ(*solution, (Solution<std::string, std::uint64_t>{{"root", 0}, {"a", 0}, {"b", 0}}));
}

TEST(DiscreteSetSolving, EveryPositionExcludedEndsWhenTheProviderFindsNone) {
    DiscreteSetProvider provider = make_provider<DiscreteSet>({{"root", 0, {{"a", DiscreteSet::full()}}},
                                                               {"a", 0, {{"b", DiscreteSet::empty()}}},
                                                               {"a", 1, {{"b", DiscreteSet::empty()}}}});
    const auto tree = expect_no_solution(provider, std::uint64_t{0});
    // "a" was left with the exclusion set of both positions: it had to be asked.
    EXPECT_EQ(std::ranges::count(provider.chosen_packages, "a"), 3);
    EXPECT_EQ(facts_of(tree), (std::vector<std::string>{"no versions a not {0, 1}", "a {0} -> b {}", "a {1} -> b {}",
                                                        "root {0} -> a not {}"}));
    EXPECT_EQ(facts_of(collapse_no_versions(tree)),
              (std::vector<std::string>{"a not {1} -> b {}", "a {1} -> b {}", "root {0} -> a not {}"}));
}

} // namespace
} // namespace platform::pubgrub::testing
