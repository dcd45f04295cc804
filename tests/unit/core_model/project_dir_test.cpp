/*
 * Asks is_project_dir about small directories: one regular project file of either kind is enough,
 * and its content may be a bare `{}`.
 */
#include "core/model/project_dir.hpp"

#include "platform/fs/temp_dir.hpp"

#include <gtest/gtest.h>

namespace bundra::model {
namespace {

using namespace platform::fs;

TEST(IsProjectDir, EitherProjectFileAsARegularFile) {
    auto tmp = TempDir::create().value();
    // Uses EXPECT because ASSERT returns without a value, which a lambda returning a string cannot
    // do.
    const auto dir = [&](const std::string& name) {
        const std::string path = tmp.path() + "/" + name;
        EXPECT_TRUE(fs_create_dir(path).has_value());
        return path;
    };
    const std::string empty = dir("empty");
    const std::string info = dir("info");
    ASSERT_TRUE(fs_write(info + "/.project.json", "{}").has_value());
    const std::string meta = dir("meta");
    ASSERT_TRUE(fs_write(meta + "/.meta.json", "{}").has_value());
    // The right name on a directory does not count, and gives false instead of an error.
    const std::string odd = dir("odd");
    ASSERT_TRUE(fs_create_dir(odd + "/.project.json").has_value());

    EXPECT_FALSE(is_project_dir(empty).value());
    EXPECT_TRUE(is_project_dir(info).value());
    EXPECT_TRUE(is_project_dir(meta).value());
    EXPECT_FALSE(is_project_dir(odd).value());
    // Looking below a regular file is an error, unlike an empty directory, which is simply not a
    // project.
    auto below_file = is_project_dir(info + "/.project.json");
    ASSERT_FALSE(below_file.has_value());
    EXPECT_EQ(below_file.error().kind(), FsIoError::Kind::IsFile);
}

} // namespace
} // namespace bundra::model
