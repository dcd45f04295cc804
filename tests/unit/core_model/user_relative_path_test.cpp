/*
 * Checks how a path typed by a user is resolved against a base directory, purely from the two
 * texts.
 */
#include "core/model/user_relative_path.hpp"

#include <gtest/gtest.h>

namespace bundra::model {
namespace {

TEST(UserRelativePath, ClimbsAboveTheBaseButRefusesAbsolutePaths) {
    struct Case {
        std::string_view base, relative, expected;
    };
    // Climbing stops at the root of an absolute base, so four steps up from `/w/app` give `/x`. A
    // relative base can be left behind: three steps up from `w/app` leave one `..`.
    const Case cases[] = {
        {"/w/app", "../lib", "/w/lib"}, {"/w/app", "./deps/../lib/", "/w/app/lib"}, {"/w/app", "../../../../x", "/x"},
        {"/w/app", ".", "/w/app"},      {"w/app", "../../../lib", "../lib"},        {"app", "..", "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.relative));
        EXPECT_EQ(user_relative_path(c.base, c.relative).value(), c.expected);
    }
    auto absolute = user_relative_path("/w/app", "/etc");
    ASSERT_FALSE(absolute);
    EXPECT_EQ(absolute.error().message(), "path `/etc` is absolute");
}

} // namespace
} // namespace bundra::model
