/*
 * Runs the path, directory, read, write, copy and remove calls against a real file system, with
 * real symlinks and a pipe. Tests use a temporary directory made in SetUp and build their paths
 * with `at`, so they don't meet each other's files. Calls return a value or an error, and both
 * sides are looked at: the value on success, and on failure the kind, the path or the full
 * message. The working directory is shared by the whole process, so a test that changes it has to
 * leave the temporary directory again.
 */
#include "platform/fs/fs_ops.hpp"

#include "platform/fs/temp_dir.hpp"

#include <gtest/gtest.h>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::fs {
namespace {

using K = FsIoError::Kind;

class FsOpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto dir = TempDir::create();
        // A fatal failure here returns from SetUp, and gtest then skips the test body, so `tmp_`
        // holds a value whenever a body runs.
        ASSERT_TRUE(dir.has_value());
        tmp_.emplace(std::move(*dir));
    }
    std::string at(const std::string& name) const { return tmp_->path() + "/" + name; }
    // A fatal failure in this helper ends the helper alone; the test that called it goes on. The
    // default content is for tests where only the file's presence matters.
    void make_file(const std::string& name, std::string_view content = "x") {
        ASSERT_TRUE(fs_write(at(name), content).has_value());
    }

    // Empty until SetUp fills it, and `at` dereferences it without a check, so no path may be
    // built before that.
    std::optional<TempDir> tmp_;
};

TEST_F(FsOpsTest, FileAndDirTests) {
    make_file("file");
    ASSERT_TRUE(fs_create_dir(at("dir")).has_value());
    ASSERT_EQ(::symlink(at("dir").c_str(), at("link-to-dir").c_str()), 0);
    // Nothing named `missing` is made, so this link leads nowhere. Like a name that doesn't exist,
    // it is expected to give a plain false from both calls, not an error.
    ASSERT_EQ(::symlink(at("missing").c_str(), at("dangling").c_str()), 0);
    const struct {
        std::string name;
        bool is_file, is_dir;
    } cases[] = {
        {"file", true, false},     {"dir", false, true},       {"link-to-dir", false, true},
        {"missing", false, false}, {"dangling", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fs_is_file(at(c.name)).value(), c.is_file) << c.name;
        EXPECT_EQ(fs_is_dir(at(c.name)).value(), c.is_dir) << c.name;
    }
}

TEST_F(FsOpsTest, ParentThatIsAFileIsAnErrorNotAbsence) {
    make_file("file");
    // Looking below a plain file fails with ENOTDIR, which must stay distinct from ENOENT: the
    // test above expects false for a missing name, while here the caller has to get an error.
    auto is_file = fs_is_file(at("file/child"));
    ASSERT_FALSE(is_file.has_value());
    EXPECT_EQ(is_file.error().kind(), K::IsFile);
    auto is_dir = fs_is_dir(at("file/child"));
    ASSERT_FALSE(is_dir.has_value());
    EXPECT_EQ(is_dir.error().kind(), K::IsDir);
    EXPECT_EQ(is_dir.error().message(), "failed to get metadata to determine if\n  `" + at("file/child") +
                                            "` is a directory:\n  Not a directory (os error 20)");
}

TEST_F(FsOpsTest, CreateDir) {
    ASSERT_TRUE(fs_create_dir_all(at("a/b/c")).has_value());
    // Making the whole chain again succeeds, while the single-level call after it reports the
    // existing directory as AlreadyExists.
    EXPECT_TRUE(fs_create_dir_all(at("a/b/c")).has_value());
    auto again = fs_create_dir(at("a/b/c"));
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().kind(), K::MkDir);
    EXPECT_EQ(again.error().error().kind(), ErrorKind::AlreadyExists);
    make_file("plain");
    auto below_file = fs_create_dir_all(at("plain/x/y"));
    ASSERT_FALSE(below_file.has_value());
    // The error names the full path asked for, not `plain`, the ancestor that stands in the way.
    EXPECT_EQ(below_file.error().path(), at("plain/x/y"));
}

TEST_F(FsOpsTest, AbsoluteAndCanonical) {
    auto empty = fs_absolute("");
    ASSERT_FALSE(empty.has_value());
    EXPECT_EQ(empty.error().message(), "failed to make path absolute\n  ``:\n  cannot make an empty path absolute");
    // The `..` stays in the result: cutting `/x/..` out of the text could name another place if
    // `/x` were a symlink.
    EXPECT_EQ(fs_absolute("/x/../y").value(), "/x/../y");

    ASSERT_TRUE(fs_create_dir(at("real")).has_value());
    ASSERT_EQ(::symlink("real", at("alias").c_str()), 0);
    ASSERT_EQ(::chdir(tmp_->path().c_str()), 0);
    // The temporary directory may itself be reached through a symlink, so its canonical form is
    // worked out first and the result below is compared with that.
    const std::string canonical_tmp = fs_canonicalize(tmp_->path()).value();
    EXPECT_EQ(fs_absolute("alias").value(), fs_current_dir().value() + "/alias");
    // The first `alias` leads to `real`, `..` from there is the temporary directory, and the
    // second `alias` leads to `real` again.
    EXPECT_EQ(fs_canonicalize("alias/../alias").value(), canonical_tmp + "/real");
    auto missing = fs_canonicalize("nope");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message(),
              "failed to canonicalize path\n  `nope`:\n  No such file or directory (os error 2)");
    // Takes the process out of the temporary directory, so that later relative paths don't start
    // from a directory that is gone.
    ASSERT_EQ(::chdir("/"), 0);
}

TEST_F(FsOpsTest, ReadAndWrite) {
    make_file("text", "hello");
    EXPECT_EQ(fs_read_to_string(at("text")).value(), "hello");
    // The length is passed because the content holds a NUL; built from the literal alone, the
    // string would end after two bytes. The byte 0xff occurs nowhere in valid UTF-8, so the text
    // read below has to fail where the plain read returns all four bytes.
    make_file("binary", std::string("a\xff\0b", 4));
    EXPECT_EQ(fs_read(at("binary")).value(), std::string("a\xff\0b", 4));
    auto not_utf8 = fs_read_to_string(at("binary"));
    ASSERT_FALSE(not_utf8.has_value());
    EXPECT_EQ(not_utf8.error().message(),
              "failed to read file\n  `" + at("binary") + "`:\n  stream did not contain valid UTF-8");
    auto missing = fs_read(at("missing"));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind(), K::ReadFile);
    // A system call would take the path to end at the NUL and look for `a`, so the expected answer
    // is InvalidInput and not an error about some other file.
    auto nul = fs_read(std::string("a\0b", 3));
    ASSERT_FALSE(nul.has_value());
    EXPECT_EQ(nul.error().error().kind(), ErrorKind::InvalidInput);
}

// Large files are read into buffers whose pages are mapped ahead: every byte still comes back, at
// page boundaries, past them, and in files with no size to go by (a pipe's).
TEST_F(FsOpsTest, LargeReadsReturnEveryByte) {
    // One byte less than 64 KiB, exactly that, one more, and a size that ends inside a page:
    // 300001 is 73 pages of 4096 bytes and 993 bytes.
    for (const std::size_t size : {std::size_t{65535}, std::size_t{65536}, std::size_t{65537}, std::size_t{300001}}) {
        std::string text(size, '\0');
        // The same offset one page further on differs by 7 * 4096 + 1 = 28673, which is 21 modulo
        // 26, so a page returned in place of its neighbour changes the text.
        for (std::size_t i = 0; i < size; ++i)
            text[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
        make_file("big", text);
        EXPECT_EQ(fs_read(at("big")).value(), text) << size;
    }
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
    const std::string streamed(200000, 'p');
    // Opening a pipe blocks until the other end is opened too, so writer and reader need a thread
    // each. The text is also larger than a Linux pipe holds by default, so the writer can finish
    // only while the reader drains it.
    std::thread writer([&] { ASSERT_TRUE(fs_write(at("pipe"), streamed).has_value()); });
    EXPECT_EQ(fs_read(at("pipe")).value(), streamed);
    writer.join();
}

// A file is compared with a text piece by piece: equal only byte for byte to the end, also past
// the size of one piece read (16 KiB) and where one is a prefix of the other.
TEST_F(FsOpsTest, ContentIsComparesEveryByte) {
    // 40000 bytes make two pieces of 16384 and a third of 7232, so a change in the last byte is
    // found only by comparing the third piece as well.
    const std::string big(40000, 'a');
    std::string big_changed_last = big;
    big_changed_last.back() = 'b';
    const struct {
        std::string file;
        std::string expected;
        bool same;
    } cases[] = {
        {"", "", true},          {"abc", "abc", true},    {"abc", "abd", false}, {"abc", "ab", false},
        {"ab", "abc", false},    {"", "a", false},        {big, big, true},      {big, big_changed_last, false},
        {big + "a", big, false}, {big, big + "a", false},
    };
    for (const auto& c : cases) {
        make_file("compared", c.file);
        EXPECT_EQ(fs_content_is(at("compared"), c.expected).value(), c.same)
            << c.file.size() << " bytes against " << c.expected.size();
    }
    // Compared with empty text on purpose: a missing file must not pass for an empty one.
    auto missing = fs_content_is(at("missing"), "");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind(), K::ReadFile);
}

TEST_F(FsOpsTest, CopyKeepsModeAndNamesSourceFirst) {
    make_file("src", "12345");
    // Files are not usually created with execute bits, so finding 0750 on the copy shows that the
    // mode came from the source.
    ASSERT_EQ(::chmod(at("src").c_str(), 0750), 0);
    EXPECT_EQ(fs_copy_file(at("src"), at("dst")).value(), 5u);
    EXPECT_EQ(fs_read_to_string(at("dst")).value(), "12345");
    EXPECT_EQ(fs_metadata(at("dst")).value().mode, 0750u);
    auto failed = fs_copy_file(at("nope"), at("dst2"));
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message(), "failed to copy file from\n  `" + at("nope") + "` to\n  `" + at("dst2") +
                                            "`:\n  No such file or directory (os error 2)");
}

TEST_F(FsOpsTest, RemoveDirDoesNotFollowLinks) {
    ASSERT_TRUE(fs_create_dir_all(at("keep/inner")).has_value());
    make_file("keep/inner/f");
    ASSERT_EQ(::symlink(at("keep").c_str(), at("link").c_str()), 0);
    // Only the link may go: had it been followed, the file checked next would be gone with the
    // tree.
    ASSERT_TRUE(fs_remove_dir(at("link")).has_value());
    EXPECT_TRUE(fs_is_file(at("keep/inner/f")).value());
    ASSERT_TRUE(fs_remove_dir(at("keep")).has_value());
    EXPECT_FALSE(fs_is_dir(at("keep")).value());
    auto missing = fs_remove_dir(at("keep"));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind(), K::RmDir);
    make_file("f");
    ASSERT_TRUE(fs_remove_file(at("f")).has_value());
    EXPECT_EQ(fs_remove_file(at("f")).error().kind(), K::RmFile);
}

} // namespace
} // namespace platform::fs
