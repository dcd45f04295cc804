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

// The fastest of three fills of a fan of `width` children under one node, in seconds.
double fill_seconds(std::size_t width) {
    double best = 0;
    for (int round = 0; round < 3; ++round) {
        auto start = std::chrono::steady_clock::now();
        FanTree tree("row");
        for (std::size_t i = 0; i < width; ++i)
            tree.child(0, "00000000-0000-0000-0000-" + std::to_string(100000000000 + i));
        for (std::size_t i = 0; i < width; i += 1000)
            EXPECT_FALSE(tree.child(0, "00000000-0000-0000-0000-" + std::to_string(100000000000 + i)).second);
        EXPECT_EQ(tree.children(0).size(), width);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (round == 0 || seconds < best) best = seconds;
    }
    return best;
}

TEST(FanTreeTest, WideFanIsLinear) {
    // Four times the children take about four times as long; a scan of the siblings per insertion
    // would take sixteen. Ratios, not absolute times, so a loaded machine does not fail it.
    double small = fill_seconds(20000);
    double large = fill_seconds(80000);
    EXPECT_LT(large, small * 10) << small << " s for 20000, " << large << " s for 80000";
}

} // namespace
} // namespace quarve::tables
