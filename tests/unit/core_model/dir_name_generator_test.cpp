/*
 * Checks the series of directory names a generator yields on repeated calls, and the joining of
 * keys into a backticked list.
 */
#include "core/model/backticked_list.hpp"
#include "core/model/dir_name_generator.hpp"

#include <gtest/gtest.h>

namespace bundra::model {
namespace {

TEST(DirNameGenerator, CandidatesCountUpBeforeTheSuffix) {
    DirNameGenerator generator{"acme-lib_", "1.0.0", 9, 0};
    EXPECT_EQ(iri_dir_name_with_suffix(generator), "acme-lib_1.0.0");
    EXPECT_EQ(iri_dir_name_with_suffix(generator), "acme-lib_1_1.0.0");
    EXPECT_EQ(iri_dir_name_with_suffix(generator), "acme-lib_2_1.0.0");
    // Three calls were made above, so these eight bring the total to eleven. The first name has no
    // number, hence the last is 10 while the counter stands at 11.
    for (int i = 3; i <= 10; ++i)
        iri_dir_name_with_suffix(generator);
    EXPECT_EQ(generator.candidate, "acme-lib_10_1.0.0");
    EXPECT_EQ(generator.counter, 11u);
}

TEST(JoinBacktickedList, KeysInOrderOrNoKeys) {
    EXPECT_EQ(join_backticked_list({"a", "b"}), "`a`, `b`");
    EXPECT_EQ(join_backticked_list({"only"}), "`only`");
    EXPECT_EQ(join_backticked_list({}), "no keys");
}

} // namespace
} // namespace bundra::model
