/*
 * Checks which paths an exclude set matches and how the fixed leading directory of a glob is taken
 * off a path. A literal pattern has to cover whole path segments, so `build` matches neither
 * `rebuild` nor `build2`, while a glob is tried against what follows its base. Compilation is all
 * or nothing.
 */
#include "modeler/common/exclude_set.hpp"

#include <gtest/gtest.h>

namespace quarve::common {
namespace {

bool excluded(std::vector<std::string> patterns, std::string_view path) {
    return exclude_set_matches(compile_exclude_set(patterns).value(), path);
}

TEST(ExcludeSet, Matches) {
    const struct {
        const char* pattern;
        const char* path;
        bool matched;
    } cases[] = {
        {"build", "/p/build/x.sysml", true},
        {"build", "/p/rebuild/x.sysml", false},
        {"build", "/p/build2/x.sysml", false},
        // Every occurrence counts: the first `b` stands inside `ab`.
        {"b", "/p/ab/b/x.sysml", true},
        {"gen/*.sysml", "/p/gen/a.sysml", true},
        {"gen/*.sysml", "/p/gen/sub/a.sysml", false},
        {"gen/*.sysml", "/p/agen/a.sysml", false},
        {"/p/gen/*.sysml", "/q/p/gen/a.sysml", false},
        {"/p/gen/*.sysml", "/p/gen/a.sysml", true},
        {"*.kerml", "/p/a.kerml", true},
        {"*.kerml", "/p/a.sysml", false},
        {"**/tmp", "/p/x/tmp/a.sysml", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(excluded({c.pattern}, c.path), c.matched) << c.pattern << " " << c.path;
}

TEST(ExcludeSet, GlobBaseStripping) {
    // A relative base may begin the path or follow any `/`, but not start inside a segment such as
    // `xgen`.
    EXPECT_EQ(strip_glob_base("gen/", "gen/a").value(), "a");
    EXPECT_EQ(strip_glob_base("gen/", "/p/gen/a").value(), "a");
    EXPECT_FALSE(strip_glob_base("gen/", "/p/xgen/a").has_value());
    // An absolute base, with a leading slash or a drive letter, counts only at the very start.
    EXPECT_FALSE(strip_glob_base("/gen/", "/p/gen/a").has_value());
    EXPECT_FALSE(strip_glob_base("C:/gen/", "/p/C:/gen/a").has_value());
}

TEST(ExcludeSet, FirstInvalidPatternFails) {
    // Two patterns are invalid here, and the error has to name the earlier one.
    const auto set = compile_exclude_set({"ok", "a\\q*", "b\\q*"});
    ASSERT_FALSE(set.has_value());
    EXPECT_EQ(set.error().pattern, "a\\q*");
}

} // namespace
} // namespace quarve::common
