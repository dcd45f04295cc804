/*
 * Checks that a temporary directory lives as long as its object and takes nested content with it,
 * and that a failed creation reports the system's reason.
 */
#include "platform/fs/temp_dir.hpp"

#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"

#include <gtest/gtest.h>

namespace platform::fs {
namespace {

TEST(TempDir, NamedDotTmpAndRemovedWithItsContents) {
    std::string path;
    {
        auto dir = TempDir::create();
        ASSERT_TRUE(dir.has_value());
        path = dir->path();
        const std::string name(file_name(path).value());
        // Four characters of `.tmp` and a tail of six.
        EXPECT_EQ(name.size(), 10u);
        EXPECT_TRUE(name.starts_with(".tmp"));
        ASSERT_TRUE(fs_create_dir_all(path + "/a/b").has_value());
        ASSERT_TRUE(fs_write(path + "/a/b/f", "x").has_value());
    }
    EXPECT_FALSE(fs_is_dir(path).value());
}

TEST(TempDir, FailureIsMkTempDir) {
    // The parent is not created on demand; its absence is the error.
    auto dir = TempDir::create("/nonexistent-parent-dir");
    ASSERT_FALSE(dir.has_value());
    EXPECT_EQ(dir.error().message(), "failed to create a temporary directory: No such file or directory (os error 2)");
}

} // namespace
} // namespace platform::fs
