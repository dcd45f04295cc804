#include "modeler/tables/fan_tree.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace quarve::tables {
namespace {

TEST(FanTreeTest, ChildrenKeepFirstInsertionOrderAndAreFoundAgain) {
    FanTree tree("row");
    auto [a, a_added] = tree.child(0, "a");
    auto [b, b_added] = tree.child(0, "b");
    auto [again, again_added] = tree.child(0, "a");
    auto [nested, nested_added] = tree.child(a, "b");
    EXPECT_TRUE(a_added && b_added && nested_added);
    EXPECT_FALSE(again_added);
    EXPECT_EQ(again, a);
    EXPECT_NE(nested, b);
    EXPECT_EQ(tree.children(0), (std::vector<std::size_t>{a, b}));
    EXPECT_EQ(tree.children(a), (std::vector<std::size_t>{nested}));
    EXPECT_EQ(tree.id(nested), "b");
    EXPECT_EQ(tree.size(), 4U);
}

TEST(FanTreeTest, WideFanIsLinear) {
    // A scan of the siblings per insertion would compare 2·10^10 ids here.
    constexpr std::size_t width = 200000;
    auto start = std::chrono::steady_clock::now();
    FanTree tree("row");
    for (std::size_t i = 0; i < width; ++i)
        tree.child(0, "00000000-0000-0000-0000-" + std::to_string(100000000000 + i));
    for (std::size_t i = 0; i < width; i += 1000)
        EXPECT_FALSE(tree.child(0, "00000000-0000-0000-0000-" + std::to_string(100000000000 + i)).second);
    EXPECT_EQ(tree.children(0).size(), width);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

} // namespace
} // namespace quarve::tables
