#include "platform/fs/descriptor_path.hpp"

#include "platform/fs/file.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/temp_dir.hpp"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace platform::fs {
namespace {

File unnamed_file_in(int dir, std::string_view content) {
    File file(::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644));
    if (file.is_open()) EXPECT_TRUE(file.write_all(content).has_value());
    return file;
}

// An unnamed file gets its name beneath the directory given, whole; a name already taken is
// refused and what holds it is left as it was.
TEST(NameUnnamedFile, NamesTheFileAndRefusesATakenName) {
    auto tmp = TempDir::create().value();
    const File dir(::open(tmp.path().c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(dir.is_open());
    const File file = unnamed_file_in(dir.fd(), "whole");
    if (!file.is_open()) GTEST_SKIP() << "the file system here makes no unnamed files";
    EXPECT_TRUE(name_unnamed_file(file.fd(), dir.fd(), "named"));
    EXPECT_EQ(fs_read_to_string(tmp.path() + "/named").value(), "whole");

    ASSERT_TRUE(fs_write(tmp.path() + "/taken", "first").has_value());
    const File second = unnamed_file_in(dir.fd(), "second");
    errno = 0;
    EXPECT_FALSE(name_unnamed_file(second.fd(), dir.fd(), "taken"));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(fs_read_to_string(tmp.path() + "/taken").value(), "first");
}

} // namespace
} // namespace platform::fs
