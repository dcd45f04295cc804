#include "core/env/clear_dir_contents.hpp"

#include "copy_test_support.hpp"
#include "tests/support/unprivileged_child.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <functional>

namespace bundra::env {
namespace {

using namespace env_test;
using platform::log::Level;

std::string debug_record(const std::string& dir) { return fmt::format("clearing contents of dir `{}`", dir); }

// The warnings `body` logs when run as an unprivileged user (so that permissions hold).
std::vector<std::string> warnings_of_unprivileged(const std::function<void()>& body) {
    const auto all = quarve::test::output_of_unprivileged([&] {
        const CapturedLog log;
        body();
        std::string out;
        for (const auto& message : log.messages(Level::Warn, clear_target))
            out += message + '\0';
        return out;
    });
    EXPECT_TRUE(all.has_value());
    std::vector<std::string> warnings;
    for (std::size_t at = 0; all && at < all->size();) {
        const std::size_t end = all->find('\0', at);
        warnings.push_back(all->substr(at, end - at));
        at = end + 1;
    }
    return warnings;
}

class ClearDirTest : public ::testing::Test {
protected:
    platform::fs::TempDir work = platform::fs::TempDir::create().value();
    std::string root = platform::fs::join(work.path(), "root");
    std::string outside = platform::fs::join(work.path(), "outside");

    void SetUp() override {
        std::filesystem::create_directories(root);
        write_file(outside, "keep.txt", "kept");
        write_file(outside, "inner/x", "kept too");
    }
};

TEST_F(ClearDirTest, AMissingDirectoryGivesOneWarningAndNothingElse) {
    const CapturedLog log;
    const std::string missing = platform::fs::join(work.path(), "missing");
    clear_dir_contents(missing);
    const auto entries = log.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, Level::Warn);
    EXPECT_EQ(entries[0].target, clear_target);
    EXPECT_EQ(
        entries[0].message,
        fmt::format("failed to read directory entries for `{}`: No such file or directory (os error 2)", missing));
}

TEST_F(ClearDirTest, AnEmptyDirectoryGivesItsDebugRecordAndStays) {
    const CapturedLog log;
    clear_dir_contents(root);
    const auto entries = log.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, Level::Debug);
    EXPECT_EQ(entries[0].message, debug_record(root));
    EXPECT_TRUE(std::filesystem::is_directory(root));
}

// Files, special files, links of every kind and nested directories go, each directory with its
// own record, outer first; what the links point to stays; the directory itself stays.
TEST_F(ClearDirTest, RemovesEverythingInsideWithoutFollowingLinks) {
    write_file(root, "file.txt", "x");
    write_file(root, "a/b/c/deep.txt", "x");
    std::filesystem::create_directory_symlink(outside, platform::fs::join(root, "a/b/to-outside"));
    std::filesystem::create_symlink(platform::fs::join(outside, "keep.txt"), platform::fs::join(root, "to-file"));
    std::filesystem::create_symlink(platform::fs::join(work.path(), "nowhere"), platform::fs::join(root, "dangling"));
    std::filesystem::create_directory_symlink("..", platform::fs::join(root, "a/loop"));
    ASSERT_EQ(::mkfifo(platform::fs::join(root, "fifo").c_str(), 0644), 0);

    const CapturedLog log;
    clear_dir_contents(root);
    EXPECT_TRUE(log.messages(Level::Warn, clear_target).empty());
    EXPECT_EQ(log.messages(Level::Debug, clear_target),
              (std::vector<std::string>{debug_record(root), debug_record(root + "/a"), debug_record(root + "/a/b"),
                                        debug_record(root + "/a/b/c")}));
    EXPECT_TRUE(std::filesystem::is_directory(root));
    EXPECT_TRUE(std::filesystem::is_empty(root));
    EXPECT_EQ(tree_of(outside), (std::map<std::string, std::string>{{"inner/x", "kept too"}, {"keep.txt", "kept"}}));
}

// The directory named by the argument is opened by its path: through a link, the linked
// directory is emptied; the link stays.
TEST_F(ClearDirTest, ALinkGivenAsTheDirectoryEmptiesItsTarget) {
    const std::string link = platform::fs::join(work.path(), "link");
    std::filesystem::create_directory_symlink(outside, link);
    clear_dir_contents(link);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_TRUE(std::filesystem::is_empty(outside));
}

// An entry that cannot be removed is reported and the walk goes on; the directory holding it
// then cannot be removed either and stays.
TEST_F(ClearDirTest, AnUnremovableFileIsReportedAndEverythingElseGoes) {
    write_file(root, "a.txt", "x");
    write_file(root, "open/g", "x");
    write_file(root, "locked/f", "x");
    for (const auto& dir : {work.path(), root, root + "/open"})
        std::filesystem::permissions(dir, std::filesystem::perms::all);
    std::filesystem::permissions(root + "/locked",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                     std::filesystem::perms::others_read | std::filesystem::perms::others_exec);

    const auto warnings = warnings_of_unprivileged([&] { clear_dir_contents(root); });
    std::filesystem::permissions(root + "/locked", std::filesystem::perms::owner_all);
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  fmt::format("failed to remove file/symlink `{}/locked/f`: Permission denied (os error 13)", root),
                  fmt::format("failed to remove empty dir `{}/locked`: Directory not empty (os error 39)", root)}));
    EXPECT_EQ(tree_of(root), (std::map<std::string, std::string>{{"locked/f", "x"}}));
}

// A name that is not UTF-8 cannot be reported as a path: the entry is reported unreadable and
// stays, and so does its directory.
TEST_F(ClearDirTest, AnEntryWhoseNameIsNotUtf8IsReportedAndStays) {
    write_file(root, "sub/fine.txt", "x");
    write_file(root, "sub/bad\xff", "x");
    const CapturedLog log;
    clear_dir_contents(root);
    EXPECT_EQ(log.messages(Level::Warn, clear_target),
              (std::vector<std::string>{
                  fmt::format("failed to read a dir entry of `{}/sub`: path contains invalid UTF-8 characters: "
                              "bad\xEF\xBF\xBD",
                              root),
                  fmt::format("failed to remove empty dir `{}/sub`: Directory not empty (os error 39)", root)}));
    EXPECT_EQ(tree_of(root), (std::map<std::string, std::string>{{"sub/bad\xff", "x"}}));
}

// A tree whose paths run past the longest path the system opens, and much deeper than the
// descriptors the walk keeps open, is emptied all the same.
TEST_F(ClearDirTest, ATreeDeeperThanThePathLimitIsEmptied) {
    constexpr std::string_view name = "a-directory-name-of-32-characters";
    static_assert(250 * (name.size() + 1) > PATH_MAX);
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < 250; ++level) {
        ASSERT_EQ(::mkdirat(fd, name.data(), 0755), 0);
        const int next = ::openat(fd, name.data(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        ASSERT_GE(fd, 0);
    }
    ::close(::openat(fd, "bottom.txt", O_WRONLY | O_CREAT, 0644));
    ::close(fd);

    // Only the warnings: the debug records would repeat ever longer paths.
    const auto warnings = std::make_shared<platform::log::CaptureLogger>();
    {
        platform::log::ScopedLoggerForTesting only_warnings(warnings, platform::log::LevelFilter::Warn);
        clear_dir_contents(root);
    }
    EXPECT_TRUE(warnings->messages().empty());
    EXPECT_TRUE(std::filesystem::is_empty(root));
}

} // namespace
} // namespace bundra::env
