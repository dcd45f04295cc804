/*
 * Pins how URL globs are parsed, matched and reported, first through GlobSet alone and then
 * through credential lists keyed by such globs. GlobSet::build turns glob texts into a set or an
 * error, and matches answers with the list positions of the globs that fit a URL. The credential
 * tests fill a GlobCredentialList, move it into build_url_glob_set and look URLs up with
 * match_env_credentials, whose kind has to be checked before the one or many part of the answer is
 * read.
 */
#include "core/auth/glob_credentials.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bundra::auth {
namespace {

// The globs passed here must parse, because the built set is used right after the check. Globs
// that are meant to fail go to GlobSet::build directly.
std::vector<std::size_t> matches(const std::vector<std::string>& globs, std::string_view url) {
    auto set = GlobSet::build(globs);
    EXPECT_TRUE(set.has_value()) << set.error().message();
    return set->matches(url);
}

// The list holds one glob, so a match gives {0} and a miss gives an empty vector.
bool glob_matches(const std::string& glob, std::string_view url) { return !matches({glob}, url).empty(); }

struct MatchCase {
    std::string glob;
    std::string url;
    bool expected;
};

TEST(UrlGlob, MatchesTheWholeUrlWithSeparatorRules) {
    const std::vector<MatchCase> cases = {
        {"https://index.example/*", "https://index.example/a", true},
        {"https://index.example/*", "https://index.example/a/b", false},
        {"https://index.example/**", "https://index.example/a/b", true},
        {"https://index.example/**", "https://index.example/", true},
        {"https://index.example/**", "https://index.example", false},
        {"https://index.example/a/**/z", "https://index.example/a/z", true},
        {"https://index.example/a/**/z", "https://index.example/a/b/c/z", true},
        {"https://index.example/A/*", "https://index.example/a/x", false},
        {"https://index.example/a", "https://index.example/a?x=1", false},
        {"https://index.example/a*", "https://index.example/a?x=1", true},
        {"https://index.example/**", "https://index.example/a?x=1", true},
        {"https://index.example/?", "https://index.example/a", true},
        {"https://index.example/?", "https://index.example//", false},
        {"https://index.example/[a-c]", "https://index.example/b", true},
        {"https://index.example/[!a-c]", "https://index.example/d", true},
        {"https://index.example/[^a-c]", "https://index.example/b", false},
        {"https://index.example/[]]", "https://index.example/]", true},
        {"https://index.example/[a-]", "https://index.example/-", true},
        {"https://{a,b}.example/x", "https://b.example/x", true},
        {"https://x{,y}.example/", "https://x.example/", false},
        {"https://x{,y}.example/", "https://xy.example/", true},
        {"https://index.example/\\*", "https://index.example/*", true},
        {"https://index.example/\\*", "https://index.example/a", false},
        {"https://index.example/a.b", "https://index.example/axb", false},
        {"**", "https://anything.example/a/b?c", true},
        {"**/b", "https://x.example/a/b", true},
        {"https://index.example/a,b", "https://index.example/a,b", true},
        {"https://ind\u00e9x.example/*", "https://ind\u00e9x.example/a", true},
    };
    // EXPECT lets the loop go on after a mismatch, so one run shows all the rows that differ.
    for (const auto& c : cases)
        EXPECT_EQ(glob_matches(c.glob, c.url), c.expected) << c.glob << " vs " << c.url;
}

TEST(UrlGlob, ErrorTextsNameTheGlobAndTheReason) {
    // `**` has to fill a whole path component, so a letter on either side of it is an error and
    // not two single stars. The message quotes the glob as written; in the last row the C++ `\\`
    // is one backslash with nothing after it to escape.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"https://x/a**", "error parsing glob 'https://x/a**': invalid use of **; must be one path component"},
        {"https://x/**a", "error parsing glob 'https://x/**a': invalid use of **; must be one path component"},
        {"**a", "error parsing glob '**a': invalid use of **; must be one path component"},
        {"https://x/[ab", "error parsing glob 'https://x/[ab': unclosed character class; missing ']'"},
        {"https://x/[z-a]", "error parsing glob 'https://x/[z-a]': invalid range; 'z' > 'a'"},
        {"https://x/a}", "error parsing glob 'https://x/a}': unopened alternate group; missing '{' (maybe escape '}' "
                         "with '[}]'?)"},
        {"https://x/{a", "error parsing glob 'https://x/{a': unclosed alternate group; missing '}' (maybe escape '{' "
                         "with '[{]'?)"},
        {"https://x/{a,{b}}", "error parsing glob 'https://x/{a,{b}}': nested alternate groups are not allowed"},
        {"https://x/a\\", "error parsing glob 'https://x/a\\': dangling '\\'"},
    };
    for (const auto& [glob, text] : cases) {
        auto set = GlobSet::build(std::vector<std::string>{glob});
        ASSERT_FALSE(set.has_value()) << glob;
        EXPECT_EQ(set.error().message(), text);
    }
}

TEST(UrlGlob, SetReportsEveryMatchingGlobOnceInOrder) {
    // The numbers are positions in the list that was passed in: the glob at 1 does not match, and
    // the third glob still reports 2.
    EXPECT_EQ(matches({"https://a.example/**", "https://b.example/**", "https://a.example/*"}, "https://a.example/x"),
              (std::vector<std::size_t>{0, 2}));
    // Several ways of matching one glob still report it once.
    EXPECT_EQ(matches({"**/**/**", "https://*/**"}, "https://a.example/x/y/z"), (std::vector<std::size_t>{0, 1}));
    // A default-constructed set holds no globs and can be queried without a build.
    EXPECT_TRUE(GlobSet().matches("https://a.example/").empty());
}

// Globs with many stars have very many ways to match a long URL; every matching glob is still
// reported, whatever its neighbours cost.
TEST(UrlGlob, ManyStarGlobsLoseNoMatches) {
    // The first path component is 300 letters `a`. Six literal `a`s between stars can be placed in
    // it in about 9.6e11 ways, so trying them one by one would not finish.
    const std::string url = "https://a.example/" + std::string(300, 'a') + "/b/c/d/e/f/g/h";
    const std::string stars = "https://a.example/*a*a*a*a*a*a*/**";
    // This glob needs a last component `z`, but the URL ends in `h`, so it fails however its stars
    // are placed.
    const std::string never = "https://a.example/*a*a*a*a*a*a*a*a*/**/z";
    EXPECT_EQ(matches({stars, never, "https://a.example/**"}, url), (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(matches({never, "**"}, url), (std::vector<std::size_t>{1}));
    // Here the stars fit the run of `a`s, `**` takes `b/c/d/e/f/g`, and the final `h` matches.
    EXPECT_EQ(matches({"https://a.example/*a*a*a*a*a*a*a*a*a*a*a*a*/**/h"}, url), (std::vector<std::size_t>{0}));
}

// Entries with equal globs are not merged. The URL fits positions 0 and 2, so the answer is Many,
// with the credentials in the order they were pushed.
TEST(GlobCredentials, ManyIsKeptEvenForIdenticalGlobs) {
    GlobCredentialList list;
    auth_policy_push_bearer(list, "https://a.example/**", "t1", "ONE");
    auth_policy_push_basic(list, "https://b.example/**", "u", "p");
    auth_policy_push_bearer(list, "https://a.example/**", "t2", "TWO");
    auto map = build_url_glob_set(std::move(list));
    ASSERT_TRUE(map.has_value());

    const auto many = match_env_credentials(*map, "https://a.example/x");
    ASSERT_EQ(many.kind, CredentialMatch<HttpCredential>::Kind::Many);
    ASSERT_EQ(many.many.size(), 2u);
    EXPECT_EQ(many.many[0].credential->token(), "t1");
    EXPECT_EQ(many.many[1].credential->token(), "t2");
    EXPECT_EQ(many.many[1].pattern, "https://a.example/**");

    const auto one = match_env_credentials(*map, "https://b.example/x");
    ASSERT_EQ(one.kind, CredentialMatch<HttpCredential>::Kind::One);
    EXPECT_EQ(one.one->username(), "u");
    EXPECT_EQ(match_env_credentials(*map, "https://c.example/").kind, CredentialMatch<HttpCredential>::Kind::None);

    GlobCredentials<HttpCredential> empty;
    EXPECT_EQ(match_env_credentials(empty, "https://a.example/x").kind, CredentialMatch<HttpCredential>::Kind::None);
}

// Entries B and C are both malformed; the error is the one for B, which was pushed first.
TEST(GlobCredentials, FirstInvalidPatternInListOrderIsTheError) {
    GlobCredentialList list;
    auth_policy_push_bearer(list, "https://ok.example/**", "t", "A");
    auth_policy_push_bearer(list, "https://x/[ab", "t", "B");
    auth_policy_push_bearer(list, "https://y/{a", "t", "C");
    auto map = build_url_glob_set(std::move(list));
    ASSERT_FALSE(map.has_value());
    EXPECT_EQ(map.error().message(), "error parsing glob 'https://x/[ab': unclosed character class; missing ']'");
}

TEST(GlobCredentials, BearerViewDropsBasicCredentials) {
    GlobCredentialList list;
    auth_policy_push_basic(list, "https://a.example/**", "u", "p");
    auth_policy_push_bearer(list, "https://a.example/x/**", "tok", "LABEL");
    auto map = build_url_glob_set(std::move(list));
    ASSERT_TRUE(map.has_value());
    // The view is built from the bearer entries alone. In the full map `/x/y` would fit both
    // globs, but here it gives One, and `/z`, which fits just the basic entry's glob, gives None.
    auto view = build_glob_credentials(*map);
    ASSERT_TRUE(view.has_value());
    ASSERT_EQ(view->patterns, std::vector<std::string>{"https://a.example/x/**"});
    const auto match = match_env_credentials(*view, "https://a.example/x/y");
    ASSERT_EQ(match.kind, CredentialMatch<BearerCredential>::Kind::One);
    EXPECT_EQ(match.one->label, "LABEL");
    EXPECT_EQ(match_env_credentials(*view, "https://a.example/z").kind, CredentialMatch<BearerCredential>::Kind::None);
}

} // namespace
} // namespace bundra::auth
