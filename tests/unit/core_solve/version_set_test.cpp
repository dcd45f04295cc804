// The algebra of candidate-position sets: checked position by position against plain set
// logic over a table of sets of both forms, plus the cases where the form decides equality.

#include "core/solve/discrete_hash_set.hpp"
#include "platform/pubgrub/version_set.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fmt/format.h>
#include <limits>
#include <string>
#include <vector>

namespace bundra::solve {
namespace {

namespace pubgrub = platform::pubgrub;
using S = DiscreteHashSet;

static_assert(pubgrub::VersionSet<S>);

struct NamedSet {
    std::string name;
    S set;
};

const std::vector<NamedSet>& sets() {
    static const std::vector<NamedSet> table = {
        {"empty", S::empty()},
        {"{0}", S::singleton(0)},
        {"{1,2}", S::inclusion({1, 2})},
        {"{0,1,2,3}", S::inclusion({0, 1, 2, 3})},
        {"{5}", S::singleton(5)},
        {"full", S::full()},
        {"not{0}", S::exclusion({0})},
        {"not{2,3}", S::exclusion({2, 3})},
        {"not{1,2,3}", S::exclusion({1, 2, 3})},
        {"not{0,1}", S::exclusion({0, 1})},
    };
    return table;
}

// Every position any set of the table names, one beyond, and the largest.
const std::vector<CandidatePosition> kProbes = {0, 1, 2, 3, 4, 5, 6, std::numeric_limits<CandidatePosition>::max()};

TEST(VersionSetAlgebra, ComplementFlipsMembershipAndUndoesItself) {
    for (const auto& [name, set] : sets()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(set.complement().complement(), set);
        EXPECT_NE(set.complement(), set);
        for (const CandidatePosition p : kProbes)
            EXPECT_NE(set.complement().contains(p), set.contains(p)) << p;
    }
}

TEST(VersionSetAlgebra, OperationsAgreeWithSetLogicOnEveryPair) {
    for (const auto& [a_name, a] : sets()) {
        for (const auto& [b_name, b] : sets()) {
            SCOPED_TRACE(a_name + " and " + b_name);
            const S both = a.intersection(b);
            const S either = pubgrub::set_union(a, b);
            bool disjoint = true, subset = true;
            for (const CandidatePosition p : kProbes) {
                EXPECT_EQ(both.contains(p), a.contains(p) && b.contains(p)) << p;
                EXPECT_EQ(either.contains(p), a.contains(p) || b.contains(p)) << p;
                disjoint = disjoint && !(a.contains(p) && b.contains(p));
                subset = subset && (!a.contains(p) || b.contains(p));
            }
            EXPECT_EQ(both, b.intersection(a));
            // Only two exclusion sets give an exclusion set: the form is decided without a bound.
            EXPECT_EQ(both.is_complement(), a.is_complement() && b.is_complement());
            EXPECT_EQ(either.is_complement(), a.is_complement() || b.is_complement());
            // The probes reach past every listed position, so they stand for all positions.
            EXPECT_EQ(pubgrub::is_disjoint(a, b), disjoint);
            EXPECT_EQ(pubgrub::is_subset(a, b), subset);
            // The solver relies on the direct answers matching the built intersection.
            EXPECT_EQ(a.is_disjoint_from(b), both == S::empty());
            EXPECT_EQ(a.is_subset_of(b), both == a);
        }
    }
}

TEST(VersionSetAlgebra, IdentitiesOfEmptyAndFull) {
    for (const auto& [name, set] : sets()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(set.intersection(set), set);
        EXPECT_EQ(set.intersection(S::full()), set);
        EXPECT_EQ(S::full().intersection(set), set);
        EXPECT_EQ(set.intersection(S::empty()), S::empty());
        EXPECT_EQ(pubgrub::set_union(set, S::empty()), set);
        EXPECT_EQ(pubgrub::set_union(set, S::full()), S::full());
    }
    for (const CandidatePosition p : kProbes) {
        EXPECT_TRUE(S::full().contains(p));
        EXPECT_FALSE(S::empty().contains(p));
    }
    EXPECT_EQ(S::full().complement(), S::empty());
    EXPECT_EQ(S::singleton(3), S::inclusion({3}));
}

TEST(VersionSetAlgebra, ResultsOfMixedForms) {
    EXPECT_EQ(S::exclusion({1}).intersection(S::exclusion({2, 3})), S::exclusion({1, 2, 3}));
    EXPECT_EQ(S::exclusion({2, 3}).intersection(S::exclusion({3, 4, 5})), S::exclusion({2, 3, 4, 5}));
    EXPECT_EQ(S::inclusion({1, 2}).intersection(S::exclusion({2})), S::inclusion({1}));
    EXPECT_EQ(S::exclusion({2}).intersection(S::inclusion({1, 2})), S::inclusion({1}));
    EXPECT_EQ(S::inclusion({1, 2, 7}).intersection(S::inclusion({2, 7, 9, 11})), S::inclusion({2, 7}));
    EXPECT_TRUE(pubgrub::is_disjoint(S::exclusion({0}), S::inclusion({0})));
    EXPECT_TRUE(pubgrub::is_subset(S::inclusion({1}), S::exclusion({0})));
    EXPECT_FALSE(pubgrub::is_subset(S::exclusion({0}), S::inclusion({1})));
}

TEST(VersionSetAlgebra, TheFormDecidesEqualityWhateverTheCandidates) {
    // A package with two candidates has none left in either set, yet neither is empty: only
    // the provider, which knows the list, can tell.
    EXPECT_NE(S::exclusion({0, 1}), S::empty());
    EXPECT_FALSE(pubgrub::is_disjoint(S::exclusion({0, 1}), S::full()));
    // Over the same two candidates both select position 0 only.
    EXPECT_NE(S::inclusion({0}), S::exclusion({1}));
    // Positions compare as sets, whatever order they were added in.
    EXPECT_EQ(S::inclusion({3, 1, 2}), S::inclusion({1, 2, 3}));
    EXPECT_NE(S::inclusion({1, 2}), S::inclusion({1, 2, 3}));
}

TEST(VersionSetAlgebra, OperandsAreLeftUnchanged) {
    const S a = S::exclusion({1, 2, 3});
    const S b = S::exclusion({4});
    const S merged = a.intersection(b);
    EXPECT_EQ(a, S::exclusion({1, 2, 3}));
    EXPECT_EQ(b, S::exclusion({4}));
    EXPECT_EQ(merged, S::exclusion({1, 2, 3, 4}));
}

} // namespace
} // namespace bundra::solve
