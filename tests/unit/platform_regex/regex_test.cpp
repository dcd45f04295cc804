/*
 * Checks `Regex` through its results: compiling yields a regex or an error text, and searching
 * yields the leftmost match or nothing.
 */
#include "platform/regex/regex.hpp"

#include <gtest/gtest.h>

namespace platform::regex {
namespace {

TEST(Regex, UtfModeFindsLeftmostMatch) {
    const auto re = Regex::compile("b+").value();
    const auto m = re.find("aabbbc").value();
    EXPECT_EQ(m.start, 2u);
    // The end is exclusive: the three b's sit at 2, 3 and 4.
    EXPECT_EQ(m.end, 5u);
    EXPECT_FALSE(re.find("xyz").has_value());
    EXPECT_TRUE(Regex::compile("^\xc3\xa4.$").value().is_match("\xc3\xa4\xc3\xb6")); // `.` is one character
}

TEST(Regex, DollarMatchesOnlyAtTheVeryEnd) {
    const auto re = Regex::compile("^a$").value();
    EXPECT_TRUE(re.is_match("a"));
    EXPECT_FALSE(re.is_match("a\n"));
}

TEST(Regex, CompileErrorsCarryTheEngineMessage) {
    const auto bad = Regex::compile("a(b");
    ASSERT_FALSE(bad.has_value());
    EXPECT_NE(bad.error().find("missing closing parenthesis"), std::string::npos) << bad.error();
    // An unknown escape is rejected instead of matching a plain q.
    EXPECT_FALSE(Regex::compile("a\\q").has_value());
}

} // namespace
} // namespace platform::regex
