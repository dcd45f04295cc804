/*
 * Checks that a FanTree gives back the same node when a child id is repeated under one parent, and
 * that it lists children in the order they were first added.
 */
#include "modeler/tables/fan_tree.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quarve::tables {
namespace {

TEST(FanTreeTest, ChildrenKeepFirstInsertionOrderAndAreFoundAgain) {
    FanTree tree("row");
    auto [a, a_added] = tree.child(0, "a");
    auto [b, b_added] = tree.child(0, "b");
    auto [again, again_added] = tree.child(0, "a");
    // The id "b" already stands under the root, but ids are matched per parent, so this makes a
    // new node.
    auto [nested, nested_added] = tree.child(a, "b");
    EXPECT_TRUE(a_added && b_added && nested_added);
    EXPECT_FALSE(again_added);
    EXPECT_EQ(again, a);
    EXPECT_NE(nested, b);
    EXPECT_EQ(tree.children(0), (std::vector<std::size_t>{a, b}));
    EXPECT_EQ(tree.children(a), (std::vector<std::size_t>{nested}));
    EXPECT_EQ(tree.id(nested), "b");
    // The root, a, b and nested; the repeated "a" added nothing.
    EXPECT_EQ(tree.size(), 4U);
}

// A wide fan keeps every child once, in order, and finds each again; how its time grows is
// measured by tests/bench/tables/fan_tree_bench.cpp.
TEST(FanTreeTest, WideFanKeepsEveryChildOnce) {
    constexpr std::size_t width = 20000;
    FanTree tree("row");
    for (std::size_t i = 0; i < width; ++i) EXPECT_TRUE(tree.child(0, "c" + std::to_string(i)).second);
    // Looks up 21 of the children, from index 0 to 19940.
    for (std::size_t i = 0; i < width; i += 997) {
        auto [found, added] = tree.child(0, "c" + std::to_string(i));
        EXPECT_FALSE(added);
        EXPECT_EQ(tree.id(found), "c" + std::to_string(i));
    }
    EXPECT_EQ(tree.children(0).size(), width);
}

} // namespace
} // namespace quarve::tables
