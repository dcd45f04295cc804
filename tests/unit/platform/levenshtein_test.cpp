#include "platform/text/levenshtein.hpp"

#include <gtest/gtest.h>

namespace platform::text {
namespace {

TEST(Levenshtein, CountsScalarValues) {
    EXPECT_EQ(levenshtein("", ""), 0u);
    EXPECT_EQ(levenshtein("kitten", "sitting"), 3u);
    EXPECT_EQ(levenshtein("abc", ""), 3u);
    EXPECT_EQ(levenshtein("\xc3\xa4"
                          "b",
                          "ab"),
              1u); // one substitution, not two byte edits
    EXPECT_EQ(code_point_count("\xc3\xa4\xe2\x82\xac"
                               "x"),
              3u);
}

} // namespace
} // namespace platform::text
