// Collapsing "no versions" facts and walking derivation trees, on hand-built proofs.

#include "platform/pubgrub/collapse_no_versions.hpp"
#include "platform/pubgrub/derivation_walk.hpp"
#include "tests/unit/platform_pubgrub/int_ranges.hpp"
#include "tests/unit/platform_pubgrub/proof_builders.hpp"
#include "tests/unit/platform_pubgrub/tree_facts.hpp"

#include <gtest/gtest.h>

namespace platform::pubgrub::testing {
namespace {

// Builds a leaf saying that no version of the package exists within the given set.
TreePtr missing(const std::string& package, const Ranges& versions) {
    return fact(NoVersions<std::string, Ranges>{package, versions});
}

// Builds a leaf saying that these versions of the package need the dependency within
// dependency_versions.
TreePtr depends(const std::string& package, const Ranges& versions, const std::string& dependency,
                const Ranges& dependency_versions) {
    return fact(FromDependencyOf<std::string, Ranges>{package, versions, dependency, dependency_versions});
}

const Ranges kOne = Ranges::singleton(ver(1));
const Ranges kTwo = Ranges::singleton(ver(2));
// Must be defined after kOne and kTwo, as constants in one file are initialised in order. The
// versions do not touch, so the set keeps two intervals and prints as "1.0.0 or 2.0.0".
const Ranges kBoth = set_union(kOne, kTwo);

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
// The facts are the expected leaf texts in the order the tree walk visits them.
struct CollapseCase {
    std::string name;
    TreePtr tree;
    std::vector<std::string> facts;
};

class CollapseNoVersions : public ::testing::TestWithParam<CollapseCase> {};

// Compares only the leaves as text; the shape of the tree and the identity of its nodes are
// checked by the separate tests below.
TEST_P(CollapseNoVersions, FoldsMissingVersionsIntoTheSibling) {
    EXPECT_EQ(facts_of(collapse_no_versions(*GetParam().tree)), GetParam().facts);
}

// Folding adds the missing versions to the sibling's set for the same package: "root 1.0.0 -> a
// 1.0.0" beside "no versions a 2.0.0" leaves the single fact "root 1.0.0 -> a 1.0.0 or 2.0.0". The
// missing fact appears as first cause in some cases and as second in others, since either side
// must fold. In the nested case only the inner node has such a fact, so the outer dependency on a
// 1.0.0 keeps its set.
INSTANTIATE_TEST_SUITE_P(
    Trees, CollapseNoVersions,
    ::testing::Values(CollapseCase{"IntoTheDependencySet",
                                   derived(depends("root", kOne, "a", kOne), missing("a", kTwo)),
                                   {"root 1.0.0 -> a 1.0.0 or 2.0.0"}},
                      CollapseCase{"IntoTheDependerSet",
                                   derived(missing("a", kTwo), depends("a", kOne, "b", kOne)),
                                   {"a 1.0.0 or 2.0.0 -> b 1.0.0"}},
                      CollapseCase{"IntoAnotherNoVersionsFact",
                                   derived(missing("a", kOne), missing("a", kTwo)),
                                   {"no versions a 1.0.0 or 2.0.0"}},
                      CollapseCase{"IntoUnavailableDependencies",
                                   derived(fact(UnavailableDependencies<std::string, Ranges>{"a", kOne, "offline"}),
                                           missing("a", kTwo)),
                                   {"unavailable a 1.0.0 or 2.0.0: offline"}},
                      // The root requirement has no version set to widen: the node stays as it is.
                      CollapseCase{"BesideTheRootRequirement",
                                   derived(fact(NotRoot<std::string, Ranges>{"root", ver(1)}), missing("root", kTwo)),
                                   {"not root root 1.0.0", "no versions root 2.0.0"}},
                      CollapseCase{"InsideNestedNodes",
                                   derived(derived(missing("a", kTwo), depends("a", kOne, "b", kOne)),
                                           depends("root", kOne, "a", kOne)),
                                   {"a 1.0.0 or 2.0.0 -> b 1.0.0", "root 1.0.0 -> a 1.0.0"}}),
    [](const auto& info) { return info.param.name; });

// When the sibling is itself derived there is no single set to widen. The expected node has the
// outer node's terms and the inner node's two causes, so the inner conclusion drops out of the
// proof.
TEST(CollapseNoVersions, ADerivedSiblingLendsItsCausesToTheWidenedConclusion) {
    const Term<Ranges> both_forbidden{true, kBoth};
    // Built without terms, so the term expected below cannot have come from this node.
    const TreePtr inner = derived(depends("a", kOne, "b", kOne), depends("root", kOne, "a", kOne));
    const Tree collapsed = collapse_no_versions(*derived(missing("a", kTwo), inner, {{"a", both_forbidden}}));
    const auto* node = collapsed.derived();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->terms, (std::vector<std::pair<std::string, Term<Ranges>>>{{"a", both_forbidden}}));
    // Compares pointers, not contents: these causes are leaves with nothing to fold and must be
    // reused as they are.
    EXPECT_EQ(node->cause1, inner->derived()->cause1);
    EXPECT_EQ(node->cause2, inner->derived()->cause2);
}

// A proof may reach one node along several paths. Collapsing must give one result for it, or
// shared parts would be copied once per path.
TEST(CollapseNoVersions, SharedNodesStayShared) {
    const TreePtr shared = derived(missing("a", kTwo), depends("a", kOne, "b", kOne));
    const Tree collapsed = collapse_no_versions(*derived(derived(shared, depends("root", kOne, "c", kOne)), shared));
    const auto* top = collapsed.derived();
    ASSERT_NE(top, nullptr);
    // Both paths lead to the collapsed form of `shared`. Separate copies would print the same
    // facts, so only comparing the pointers reveals them.
    EXPECT_EQ(top->cause1->derived()->cause1, top->cause2);
}

// The tree has the shape ((a, (b, c)), d). Going level by level would give d, a, b, c, so the
// expected order holds only for a depth-first walk that takes cause1 before cause2.
TEST(ForEachExternal, VisitsDepthFirstFirstCauseFirst) {
    const TreePtr tree =
        derived(derived(missing("a", kOne), derived(missing("b", kOne), missing("c", kOne))), missing("d", kOne));
    EXPECT_EQ(facts_of(*tree), (std::vector<std::string>{"no versions a 1.0.0", "no versions b 1.0.0",
                                                         "no versions c 1.0.0", "no versions d 1.0.0"}));
}

// Here the root is itself a leaf, with no derived node above it.
TEST(ForEachExternal, ASingleFactIsVisitedOnce) {
    EXPECT_EQ(facts_of(*missing("a", kOne)), (std::vector<std::string>{"no versions a 1.0.0"}));
}

} // namespace
} // namespace platform::pubgrub::testing
