/*
 * Checks that an atomic write either replaces the whole target or leaves it as it was, with no
 * temporary file left behind in both cases.
 */
#include "platform/fs/atomic_write.hpp"

#include "platform/fs/fs_ops.hpp"
#include "platform/fs/temp_dir.hpp"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace platform::fs {
namespace {

// Leaves out `.` and `..` but counts other hidden names, so a leftover dot-named temporary would
// show. The directory must exist, as the result of opendir is not checked.
std::size_t entry_count(const std::string& dir) {
    std::size_t n = 0;
    DIR* d = ::opendir(dir.c_str());
    while (const dirent* e = ::readdir(d))
        n += std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..";
    ::closedir(d);
    return n;
}

TEST(AtomicWrite, ReplacesContentAndKeepsMode) {
    auto tmp = TempDir::create().value();
    const std::string target = tmp.path() + "/env.toml";
    ASSERT_TRUE(fs_write(target, "old content").has_value());
    // The mode is set by hand so that the replacement has to take it over from the old file.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_TRUE(fs_write_atomic(target, "new").has_value());
    EXPECT_EQ(fs_read_to_string(target).value(), "new");
    EXPECT_EQ(fs_metadata(target).value().mode, 0640u);
    EXPECT_EQ(entry_count(tmp.path()), 1u);
}

TEST(AtomicWrite, AbandonedWriterLeavesTargetAndNoTemporary) {
    auto tmp = TempDir::create().value();
    const std::string target = tmp.path() + "/lock.toml";
    ASSERT_TRUE(fs_write(target, "kept").has_value());
    {
        // The inner scope ends the writer's life without a commit, before the checks below run.
        auto writer = AtomicFileWriter::open(target).value();
        ASSERT_TRUE(writer.write("partial").has_value());
    }
    EXPECT_EQ(fs_read_to_string(target).value(), "kept");
    EXPECT_EQ(entry_count(tmp.path()), 1u);
}

TEST(AtomicWrite, MissingDirectoryIsWriteFileError) {
    auto failed = fs_write_atomic("/nonexistent-dir/x.json", "{}");
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().kind(), FsIoError::Kind::WriteFile);
    // The error names the target the caller asked for, not a temporary or the directory.
    EXPECT_EQ(failed.error().path(), "/nonexistent-dir/x.json");
}

} // namespace
} // namespace platform::fs
