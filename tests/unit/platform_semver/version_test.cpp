/*
 * Checks that versions survive parsing and writing, that bad text is refused with an exact
 * message, and that the two orderings differ only where they should. compare_precedence ignores
 * build metadata, whereas the comparison operators, equality and hashing take it into account.
 * Most tests build their versions with the local parse helper; the refusal table calls
 * Version::parse itself to reach the error.
 */
#include "platform/semver/version.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace platform::semver {
namespace {

// Turns a refusal into an exception, which fails the running test with the parser's own message.
Version parse(std::string_view text) {
    auto v = Version::parse(text);
    if (!v) throw std::runtime_error(v.error().message());
    return *v;
}

TEST(Version, ParsesPartsAndWritesThemBack) {
    // The leading zero in "build.05" is deliberate: build metadata may have one, while a numeric
    // pre-release identifier such as "01" is refused.
    const Version v = parse("1.2.3-rc.1+build.05");
    EXPECT_EQ(v.major, 1u);
    EXPECT_EQ(v.minor, 2u);
    EXPECT_EQ(v.patch, 3u);
    EXPECT_EQ(v.pre, "rc.1");
    EXPECT_EQ(v.build, "build.05");
    // 18446744073709551615 is 2^64 - 1, the largest number a part can hold. "0.a-b" covers a lone
    // zero and a hyphen inside an identifier.
    for (std::string_view text : {"0.0.0", "1.2.3-rc.1+build.05", "1.0.0+x", "18446744073709551615.0.0", "1.0.0-0.a-b"})
        EXPECT_EQ(parse(text).to_string(), text);
}

TEST(Version, RefusesWithTheFaultNamed) {
    struct Case {
        std::string_view text;
        std::string_view message;
    };
    // When input ends early, the message names the last number read, so "1.0" reports the minor
    // number and not the missing patch. A character outside ASCII is quoted whole, not as its
    // separate bytes, and newlines and single quotes are escaped.
    const Case cases[] = {
        {"", "empty string, expected a semver version"},
        {"1.0", "unexpected end of input while parsing minor version number"},
        {"1", "unexpected end of input while parsing major version number"},
        {"v1.2.3", "unexpected character 'v' while parsing major version number"},
        {"01.2.3", "invalid leading zero in major version number"},
        {"1.02.3", "invalid leading zero in minor version number"},
        {"1.2.3-01", "invalid leading zero in pre-release identifier"},
        {"18446744073709551616.0.0", "value of major version number exceeds u64::MAX"},
        {"1.2.3-", "empty identifier segment in pre-release identifier"},
        {"1.2.3-a..b", "empty identifier segment in pre-release identifier"},
        {"1.2.3+", "empty identifier segment in build metadata"},
        {"1.2.3-é", "unexpected character 'é' while parsing pre-release identifier"},
        {" 1.2.3", "unexpected character ' ' while parsing major version number"},
        {"1.2.3 ", "unexpected character ' ' after patch version number"},
        {"1.2.3-a b", "unexpected character ' ' after pre-release identifier"},
        {"1.2x.3", "unexpected character 'x' after minor version number"},
        {"1.2.3\n", "unexpected character '\\n' after patch version number"},
        {"1.2.3+b'", "unexpected character '\\'' after build metadata"},
        {">=1.2.3", "unexpected character '>' while parsing major version number"},
    };
    for (const auto& c : cases) {
        auto v = Version::parse(c.text);
        ASSERT_FALSE(v) << c.text;
        EXPECT_EQ(v.error().message(), c.message) << c.text;
    }
}

TEST(Version, PrecedenceFollowsSemanticVersioning) {
    // The list from the Semantic Versioning 2.0.0 text, plus numbers beyond 64 bits in identifiers.
    const std::vector<std::string_view> ascending = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                                                     "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
                                                     "1.0.0-rc.1",  "1.0.0",         "1.9.0",
                                                     "1.10.0",      "2.0.0-1",       "2.0.0-99999999999999999999",
                                                     "2.0.0-a",     "2.0.0",         "10.0.0"};
    // Only neighbours are compared, so a new entry must go in its sorted place. 1.9.0 before
    // 1.10.0 shows numeric order, and 99999999999999999999 exceeds 64 bits, so identifiers cannot
    // be compared by converting them to a 64-bit integer.
    for (std::size_t i = 0; i + 1 < ascending.size(); ++i)
        EXPECT_TRUE(compare_precedence(parse(ascending[i]), parse(ascending[i + 1])) < 0)
            << ascending[i] << " < " << ascending[i + 1];
    // Build metadata carries no precedence, though the same two versions are unequal under the
    // operators.
    EXPECT_TRUE(compare_precedence(parse("1.0.0+a"), parse("1.0.0+b")) == 0);
}

TEST(Version, TotalOrderBreaksTiesByBuildMetadata) {
    std::vector<Version> versions = {parse("1.0.0+b"), parse("1.0.0+2"),  parse("1.0.0"),    parse("1.0.0+a.1"),
                                     parse("1.0.0+a"), parse("1.0.0+02"), parse("1.0.0+10"), parse("1.0.0-rc")};
    std::ranges::sort(versions);
    std::vector<std::string> texts;
    for (const auto& v : versions)
        texts.push_back(v.to_string());
    // A version without build metadata comes first, then numeric identifiers by value, then
    // alphabetic ones. "2" and "02" have the same value, so the one without the leading zero goes
    // first.
    EXPECT_EQ(texts, (std::vector<std::string>{"1.0.0-rc", "1.0.0", "1.0.0+2", "1.0.0+02", "1.0.0+10", "1.0.0+a",
                                               "1.0.0+a.1", "1.0.0+b"}));
    EXPECT_NE(parse("1.0.0+1"), parse("1.0.0+01"));
    // The ordering must agree with equality here, or sorted containers would merge versions that
    // == tells apart.
    EXPECT_TRUE((parse("1.0.0+1") <=> parse("1.0.0+01")) != 0);
    // The repeated 1.0.0 collapses while 1.0.0+a stays separate, which leaves two entries.
    const std::unordered_set<Version> set = {parse("1.0.0"), parse("1.0.0+a"), parse("1.0.0")};
    EXPECT_EQ(set.size(), 2u);
}

} // namespace
} // namespace platform::semver
