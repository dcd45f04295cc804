/*
 * Pins how a glob becomes regular expression text, how it is split into a literal base and a body,
 * and which entries a directory walk accepts for it. A pattern without active wildcards comes back
 * as a plain string, any other as a CompiledGlob. The walk tests hand such a compiled glob to the
 * entry matcher together with a root, a path and a directory flag.
 */
#include "modeler/common/glob.hpp"

#include <cstdlib>
#include <gtest/gtest.h>

namespace quarve::common {
namespace {

// For wildcard patterns only: std::get throws when the result holds a literal string instead.
CompiledGlob compiled(std::string_view pattern) {
    auto result = glob_to_regex(pattern);
    EXPECT_TRUE(result.has_value()) << pattern;
    return std::get<CompiledGlob>(std::move(*result));
}

TEST(GlobBody, Translations) {
    // A star that opens a segment becomes `[^./][^/]*`, which refuses dot-names, while a later
    // star is just `[^/]*`. An unclosed brace, as in `{a`, is escaped and taken literally.
    const std::pair<const char*, const char*> cases[] = {
        {"*.sysml", "[^./][^/]*\\.sysml"},
        {"a*", "a[^/]*/?"},
        {"a?c", "a[^/]c"},
        {"[!abc]", "[^abc]"},
        {"[]]", "[\\]]"},
        {"{a,{b,c}}", "(a|(b|c))"},
        {"{a", "\\{a"},
        {"**/*.sysml", "([^./][^/]*(/[^./][^/]*)*/?)?[^/]*\\.sysml"},
        {"**b", "([^./][^/]*(/[^./][^/]*)*)?b"},
        {"x*/**/y", "x[^/]*/[^./]([^/]*(/[^./][^/]*)*/?)?y"},
        {"a+b*", "a\\+b[^/]*/?"},
        {"**", "[^./][^/]*/?"},
        {"a*\\", "a[^/]*"},
        {"[a,b]", "[a,b]"},
        {"{a,b}", "(a|b)"},
        {"{a\\,b,c}", "(a\\,b|c)"},
        {"~x*", "\\~x[^/]*/?"},
        {"a]b", "a\\]b"},
    };
    for (const auto& [glob, body] : cases)
        EXPECT_EQ(translate_glob_body(glob), body) << glob;
}

TEST(GlobPattern, LiteralOrGlobAndBase) {
    EXPECT_EQ(std::get<std::string>(glob_to_regex("a\\*b").value()), "a*b");
    EXPECT_EQ(std::get<std::string>(glob_to_regex("./m/a.sysml").value()), "m/a.sysml");
    EXPECT_EQ(compiled("src/*.sysml").base, "src/");
    EXPECT_EQ(compiled("src/*.sysml").body, "[^./][^/]*\\.sysml");
    EXPECT_EQ(compiled("./*.sysml").base, "");
    EXPECT_EQ(compiled("/tmp/*.sysml").base, "/tmp/");
    EXPECT_EQ(compiled("~x*").base, "");
}

TEST(GlobPattern, HomeTilde) {
    const char* saved_home = std::getenv("HOME");
    // Copied at once, because setenv may invalidate the pointer that getenv returned.
    const std::string home = saved_home ? saved_home : "";
    ::setenv("HOME", "/home/u", 1);
    EXPECT_EQ(std::get<std::string>(glob_to_regex("~/m/a.sysml").value()), "/home/u/m/a.sysml");
    // The tilde is replaced as plain text with no separator added, so `~x` becomes `/home/ux`.
    EXPECT_EQ(expand_home_tilde("~x"), "/home/ux");
    ::unsetenv("HOME");
    ::unsetenv("USERPROFILE");
    // With neither variable set the tilde expands to nothing, which leaves an absolute path.
    EXPECT_EQ(std::get<std::string>(glob_to_regex("~/m/a.sysml").value()), "/m/a.sysml");
    ::setenv("USERPROFILE", "C:\\Users\\u", 1);
    EXPECT_EQ(expand_home_tilde("~/a"), "C:/Users/u/a");
    ::unsetenv("USERPROFILE");
    ::setenv("HOME", home.c_str(), 1);
}

TEST(GlobPattern, InvalidEscapeIsAGlobError) {
    const auto bad = glob_to_regex("a\\q*");
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().pattern, "a\\q*");
    EXPECT_FALSE(bad.error().message.empty());
    EXPECT_FALSE(glob_to_regex("a**b").has_value()); // its directory expression is unbalanced
}

TEST(GlobWalk, WhichEntriesMatch) {
    const auto any_depth = compiled("**/*.sysml");
    EXPECT_TRUE(glob_entry_matches(any_depth, "/r", "/r/x.sysml", false));
    EXPECT_TRUE(glob_entry_matches(any_depth, "/r", "/r/d/x.sysml", false));
    EXPECT_TRUE(glob_entry_matches(any_depth, "/r", "/r/d/e/.x.sysml", false));
    EXPECT_TRUE(glob_entry_matches(any_depth, "/r", "/r/d/e", true));
    EXPECT_FALSE(glob_entry_matches(any_depth, "/r", "/r/.d", true));

    const auto top = compiled("*.sysml");
    EXPECT_FALSE(top.directory.has_value());
    EXPECT_FALSE(glob_entry_matches(top, "/r", "/r/d", true));
    EXPECT_FALSE(glob_entry_matches(top, "/r", "/r/.x.sysml", false));

    // Only directories that can lead to a match are entered. The final `d` is not, since nothing
    // below it could match.
    const auto nested = compiled("ab*/c*/d");
    for (const auto& [dir, entered] : std::initializer_list<std::pair<const char*, bool>>{
             {"/r/ab1", true}, {"/r/ab1/c2", true}, {"/r/ab1/c2/d", false}, {"/r/x", false}, {"/r/ab1/x", false}}) {
        EXPECT_EQ(glob_entry_matches(nested, "/r", dir, true), entered) << dir;
    }
    EXPECT_EQ(compiled("a/**").body, compiled("a/*").body);
}

} // namespace
} // namespace quarve::common
