#include "platform/fs/unnamed_file.hpp"

#include "tests/unit/platform/link_tree_fixture.hpp"

#include "platform/fs/file.hpp"
#include "platform/fs/fs_ops.hpp"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace platform::fs {
namespace {

// A folder `sub` and a link `link` to it, held as `dir`.
class UnnamedFileTest : public LinkTreeTest {
protected:
    void SetUp() override {
        make_dirs({"sub"});
        link("link", "sub");
        dir = File(::open(base_.c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(dir.is_open());
        if (!open_unnamed_file(dir.fd(), ".", O_WRONLY)) GTEST_SKIP() << "the file system here makes no unnamed files";
    }

    // An unnamed file beneath `dir` holding `content`.
    File unnamed_with(std::string_view content) const {
        auto file = open_unnamed_file(dir.fd(), ".", O_WRONLY);
        EXPECT_TRUE(file.has_value());
        if (!file) return File();
        EXPECT_TRUE(file->write_all(content).has_value());
        return std::move(*file);
    }

    File dir;
};

// An unnamed file gets its name beneath the directory given, whole; a name already taken is
// refused and what holds it is left as it was.
TEST_F(UnnamedFileTest, NamingGivesTheWholeFileItsNameAndRefusesATakenName) {
    const File file = unnamed_with("whole");
    EXPECT_TRUE(name_unnamed_file(file.fd(), dir.fd(), "named"));
    EXPECT_EQ(fs_read_to_string(at("named")).value(), "whole");

    ASSERT_TRUE(fs_write(at("taken"), "first").has_value());
    const File second = unnamed_with("second");
    errno = 0;
    EXPECT_FALSE(name_unnamed_file(second.fd(), dir.fd(), "taken"));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(fs_read_to_string(at("taken")).value(), "first");
}

// Unnamed, a file leaves nothing in its directory, neither while it is written nor once closed;
// a link in the directory's place is followed only when the caller allows it.
TEST_F(UnnamedFileTest, LeavesNoEntryAndFollowsALinkOnlyWhenAllowed) {
    {
        auto file = open_unnamed_file(dir.fd(), "sub", O_WRONLY | O_NOFOLLOW);
        ASSERT_TRUE(file.has_value());
        EXPECT_TRUE(file->write_all("unseen").has_value());
        EXPECT_EQ(names_in("sub"), std::vector<std::string>{});
    }
    EXPECT_EQ(names_in("sub"), std::vector<std::string>{});

    EXPECT_FALSE(open_unnamed_file(dir.fd(), "link", O_WRONLY | O_NOFOLLOW).has_value());
    EXPECT_TRUE(open_unnamed_file(dir.fd(), "link", O_WRONLY).has_value());
}

// An anonymous file keeps what is written to it and shows no name; a directory that is not there
// gives none.
TEST_F(UnnamedFileTest, AnAnonymousFileIsReadableAndWritableAndNamedNowhere) {
    auto file = open_anonymous_file(at("sub"));
    ASSERT_TRUE(file.has_value());
    ASSERT_TRUE(file->write_all("kept").has_value());
    ASSERT_TRUE(file->seek(0).has_value());
    EXPECT_EQ(file->read_to_end().value(), "kept");
    EXPECT_EQ(names_in("sub"), std::vector<std::string>{});

    EXPECT_FALSE(open_anonymous_file(at("absent")).has_value());
}

} // namespace
} // namespace platform::fs
