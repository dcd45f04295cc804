/*
 * Checks the exact text of file system errors and that building one with the wrong number of paths
 * throws. Each row pairs an error with its full message, which is compared both directly and as
 * printed by format_error_chain. The kind decides the wording and how many paths the constructor
 * takes: none, one or two.
 */
#include "platform/fs/fs_io_error.hpp"

#include "platform/error/internal_error.hpp"

#include <gtest/gtest.h>

namespace platform::fs {
namespace {

using K = FsIoError::Kind;

// A fixed text in place of a real system error, so the expected messages do not depend on the
// platform.
IoError os() { return IoError::with_message(ErrorKind::Other, "E"); }

TEST(FsIoError, EveryMessage) {
    // Kinds without a path mostly put the cause on the same line, but CurrentDir breaks the line
    // before it. A seek error also carries an offset, so it is made by its own function.
    const struct {
        FsIoError error;
        const char* expected;
    } cases[] = {
        {FsIoError(K::Canonicalize, "p", os()), "failed to canonicalize path\n  `p`:\n  E"},
        {FsIoError(K::Absolute, "p", os()), "failed to make path absolute\n  `p`:\n  E"},
        {FsIoError(K::MkDir, "p", os()), "failed to create directory\n  `p`:\n  E"},
        {FsIoError(K::OpenFile, "p", os()), "failed to open file\n  `p`:\n  E"},
        {FsIoError(K::Metadata, "p", os()), "failed to get metadata for\n  `p`:\n  E"},
        {FsIoError(K::MetadataHandle, os()), "failed to get metadata for file: E"},
        {FsIoError(K::CreateTempFile, os()), "failed to create a temporary file: E"},
        {FsIoError(K::MkTempDir, os()), "failed to create a temporary directory: E"},
        {FsIoError(K::WriteFile, "p", os()), "failed to write file\n  `p`:\n  E"},
        {FsIoError(K::ReadDir, "p", os()), "failed to read directory\n  `p`:\n  E"},
        {FsIoError(K::ReadFile, "p", os()), "failed to read file\n  `p`:\n  E"},
        {FsIoError(K::ReadFileHandle, os()), "failed to read file: E"},
        {FsIoError(K::Move, "a", "b", os()), "failed to move\n  `a` to\n  `b`:\n  E"},
        {FsIoError(K::CreateFile, "p", os()), "failed to create file\n  `p`:\n  E"},
        {FsIoError(K::CopyFile, "a", "b", os()), "failed to copy file from\n  `a` to\n  `b`:\n  E"},
        {FsIoError(K::RmFile, "p", os()), "failed to remove file\n  `p`:\n  E"},
        {FsIoError(K::LockFile, "p", os()), "failed to lock file\n  `p`:\n  E"},
        {FsIoError(K::RmDir, "p", os()), "failed to remove directory\n  `p`:\n  E"},
        {FsIoError(K::CurrentDir, os()), "failed to get path to current directory:\n  E"},
        {FsIoError(K::IsFile, "p", os()), "failed to get metadata to determine if\n  `p` is a regular file:\n  E"},
        {FsIoError(K::IsDir, "p", os()), "failed to get metadata to determine if\n  `p` is a directory:\n  E"},
        {FsIoError::seek("p", 4096, os()), "failed to seek file `p` to 4096:\n  E"},
    };
    // Guards against a row being lost; the number has to change along with the table.
    ASSERT_EQ(std::size(cases), 22u);
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.message(), c.expected);
        // The system error's text is already part of the message. If it were also given as the
        // source, the chain would print "E" twice.
        EXPECT_EQ(c.error.source(), nullptr);
        EXPECT_EQ(format_error_chain(c.error), c.expected);
    }
}

TEST(FsIoError, WrongFieldsAreABug) {
    // ReadFile takes exactly one path, so none and two are both refused; CurrentDir takes none, so
    // one is too many.
    EXPECT_THROW(FsIoError(K::ReadFile, os()), InternalError);
    EXPECT_THROW(FsIoError(K::CurrentDir, "p", os()), InternalError);
    EXPECT_THROW(FsIoError(K::ReadFile, "a", "b", os()), InternalError);
}

} // namespace
} // namespace platform::fs
