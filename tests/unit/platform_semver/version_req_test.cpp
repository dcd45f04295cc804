/*
 * Checks how version requirements are parsed, written back in canonical form and matched against
 * versions, using tables of literal cases. Text that should parse goes through req, which turns a
 * refusal into an exception, while the refusal table calls the parser directly so that it can
 * compare messages. The two matching tests hand their rows to expect_matches, which tries both the
 * accepted and the refused versions. The tests share no state, so their order does not matter.
 */
#include "platform/semver/version_req.hpp"

#include <gtest/gtest.h>

namespace platform::semver {
namespace {

// Throws instead of returning an error so that table rows can use the result directly. The
// exception carries the requirement text, because googletest fails the whole test on it and the
// remaining rows do not run.
VersionReq req(std::string_view text) {
    auto r = VersionReq::parse(text);
    if (!r) throw std::runtime_error(std::string(text) + ": " + r.error().message());
    return *r;
}

// The text must be a complete, valid version, since the result is dereferenced without a check. A
// partial one such as "1.2" is fine for req but not here.
Version version(std::string_view text) { return *Version::parse(text); }

TEST(VersionReq, DisplaysCanonically) {
    // A bare version gains the caret it implies, and x or X becomes *. Wildcards after an operator
    // are dropped, so ">=1.*" reads ">=1", and "1.X.*" shrinks to "1.*" because nothing after the
    // first wildcard adds a limit. Build metadata is not kept.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"1.2", "^1.2"},
        {"1.2.3", "^1.2.3"},
        {"1", "^1"},
        {"*", "*"},
        {"x", "*"},
        {" X ", "*"},
        {">=1.0,<2.0", ">=1.0, <2.0"},
        {">= 1.2 ,  < 2", ">=1.2, <2"},
        {"=1.2.3-rc.1", "=1.2.3-rc.1"},
        {"~1.2.3", "~1.2.3"},
        {"^0.0.1", "^0.0.1"},
        {"<=1.2.3", "<=1.2.3"},
        {">1", ">1"},
        {"1.*", "1.*"},
        {"1.2.x", "1.2.*"},
        {"1.X.*", "1.*"},
        {">=1.*", ">=1"},
        {"=1.2.3+build.7", "=1.2.3"},
        {"1.*, 2.*", "1.*, 2.*"},
    };
    for (const auto& [text, display] : cases)
        EXPECT_EQ(req(text).to_string(), display) << text;
    // The lone wildcard is held as an empty comparator list, not as a comparator of its own.
    EXPECT_TRUE(req("*").comparators.empty());
}

TEST(VersionReq, RefusesWithTheFaultNamed) {
    // The part named in a message is the last one read. "1.2-alpha" fails after the minor number
    // because a pre-release needs all three numbers first. 18446744073709551616 is 2^64, one more
    // than a 64-bit unsigned number can hold.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", "unexpected end of input while parsing major version number"},
        {"not a version", "unexpected character 'n' while parsing major version number"},
        {">=1.0,", "unexpected end of input while parsing major version number"},
        {">=1.0 <2", "expected comma after minor version number, found '<'"},
        {"1.2-alpha", "expected comma after minor version number, found '-'"},
        {"1.2.*-alpha", "expected comma after patch version number, found '-'"},
        {"1.2.3-rc.1 x", "expected comma after pre-release identifier, found 'x'"},
        {"*, >=1", "wildcard req (*) must be the only comparator in the version req"},
        {">=1, x", "wildcard req (x) must be the only comparator in the version req"},
        {"*.1", "unexpected character after wildcard in version req"},
        {"1.*.3", "unexpected character after wildcard in version req"},
        {">=*", "unexpected character '*' while parsing major version number"},
        {"01.2", "invalid leading zero in major version number"},
        {"1.2.3-01", "invalid leading zero in pre-release identifier"},
        {"=18446744073709551616", "value of major version number exceeds u64::MAX"},
        {"=>1.0", "unexpected character '>' while parsing major version number"},
        {"^1.2.3-", "empty identifier segment in pre-release identifier"},
    };
    for (const auto& [text, message] : cases) {
        auto r = VersionReq::parse(text);
        // Stops at the first row that parses, because error() may only be read from a refused
        // result.
        ASSERT_FALSE(r) << text;
        EXPECT_EQ(r.error().message(), message) << text;
    }
}

// Each requirement with versions it accepts and versions it refuses.
struct MatchCase {
    std::string_view requirement;
    std::vector<std::string_view> accepted;
    std::vector<std::string_view> refused;
};

// Parses the requirement once and uses EXPECT for each version, so one run lists every mismatch of
// a case.
void expect_matches(const MatchCase& c) {
    const VersionReq r = req(c.requirement);
    for (auto v : c.accepted)
        EXPECT_TRUE(r.matches(version(v))) << c.requirement << " should accept " << v;
    for (auto v : c.refused)
        EXPECT_FALSE(r.matches(version(v))) << c.requirement << " should refuse " << v;
}

TEST(VersionReq, MatchesByOperator) {
    // Omitted parts stand for a whole range: ">1.2" starts at 1.3.0 and so refuses 1.2.9, while
    // "<=1.2" still accepts 1.2.9. The caret fixes the leftmost non-zero part, so "^0.2.3" ends
    // before 0.3.0 and "^0.0.3" accepts 0.0.3 but not 0.0.4.
    const MatchCase cases[] = {
        {"=1.2.3", {"1.2.3", "1.2.3+b"}, {"1.2.4", "1.2.3-rc.1"}},
        {"=1.2", {"1.2.0", "1.2.9"}, {"1.3.0", "1.1.9"}},
        {"=1", {"1.0.0", "1.9.9"}, {"2.0.0", "0.9.0"}},
        {">1.2.3", {"1.2.4", "2.0.0"}, {"1.2.3", "1.2.3-rc.1", "1.2.2"}},
        {">1.2", {"1.3.0"}, {"1.2.9", "1.1.0"}},
        {">=1.2", {"1.2.0", "3.0.0"}, {"1.1.9"}},
        {"<1.2.3", {"1.2.2", "0.1.0"}, {"1.2.3", "2.0.0"}},
        {"<1.2", {"1.1.9"}, {"1.2.0"}},
        {"<=1.2", {"1.2.9", "1.0.0"}, {"1.3.0"}},
        {"~1.2.3", {"1.2.3", "1.2.9"}, {"1.3.0", "1.2.2"}},
        {"~1.2", {"1.2.0", "1.2.9"}, {"1.3.0"}},
        {"~1", {"1.0.0", "1.9.0"}, {"2.0.0"}},
        {"1.2.3", {"1.2.3", "1.9.0"}, {"2.0.0", "1.2.2"}},
        {"^0.2.3", {"0.2.3", "0.2.9"}, {"0.3.0", "0.2.2"}},
        {"^0.0.3", {"0.0.3"}, {"0.0.4", "0.0.2"}},
        {"^0.0", {"0.0.0", "0.0.7"}, {"0.1.0"}},
        {"^0", {"0.0.0", "0.9.9"}, {"1.0.0"}},
        {"1.2", {"1.2.0", "1.9.0"}, {"2.0.0", "1.1.0"}},
        {"1.*", {"1.0.0", "1.9.9"}, {"2.0.0"}},
        {"1.2.*", {"1.2.0", "1.2.7"}, {"1.3.0"}},
        {">=1.0, <2.0", {"1.0.0", "1.9.9"}, {"2.0.0", "0.9.0"}},
        {"*", {"0.0.0", "99.0.0"}, {"1.0.0-alpha"}},
    };
    for (const auto& c : cases)
        expect_matches(c);
}

TEST(VersionReq, PreReleasesMatchOnlyThroughAComparatorOfTheSameVersionWithAPreRelease) {
    // ">=1.2.3-alpha" refuses 1.2.4-alpha because the three numbers differ, but 1.2.3-1 because
    // numeric identifiers sort below alphabetic ones. As "-0" is the lowest pre-release,
    // ">=2.0.0-0, <2.0.0" selects just the pre-releases of 2.0.0.
    const MatchCase cases[] = {
        {">=1.2.3-alpha", {"1.2.3-alpha", "1.2.3-beta", "1.2.3", "1.5.0"}, {"1.2.4-alpha", "1.2.3-1"}},
        {"^1.2.3-rc.1", {"1.2.3-rc.2", "1.2.3"}, {"1.3.0-rc.3", "1.2.3-rc.0"}},
        {">=1.0.0, <2.0.0", {"1.5.0"}, {"1.5.0-beta", "2.0.0-beta.1"}},
        {"<2.0.0-0", {"1.9.9"}, {"2.0.0-alpha"}},
        {">=2.0.0-0, <2.0.0", {"2.0.0-alpha", "2.0.0-0"}, {"2.0.0", "2.0.1-alpha"}},
        {"=2.0.0-beta.1", {"2.0.0-beta.1", "2.0.0-beta.1+b7"}, {"2.0.0-beta.2"}},
        {"~1.2.3-beta", {"1.2.3-beta", "1.2.3-beta.2", "1.2.5"}, {"1.2.3-alpha", "1.2.4-beta"}},
        {"2", {"2.1.0"}, {"2.0.0-beta.1"}},
    };
    for (const auto& c : cases)
        expect_matches(c);
}

TEST(VersionReq, ReparsingTheDisplayGivesTheSameRequirement) {
    // Compares parsed values, not texts, since the display may differ from the input: "1.2" is
    // written "^1.2", and both must parse to equal requirements.
    for (std::string_view text : {"1.2", ">=1.0,<2.0", "1.2.x", "~0.3.1-rc.2", "*", "<=4, >1.2.3"}) {
        const VersionReq r = req(text);
        EXPECT_EQ(req(r.to_string()), r) << text;
    }
}

} // namespace
} // namespace platform::semver
