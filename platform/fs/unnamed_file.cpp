#include "platform/fs/unnamed_file.hpp"

#include "platform/fs/descriptor_path.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace platform::fs {

std::optional<File> open_unnamed_file(int dir, const char* path, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::openat(dir, path, flags | O_TMPFILE | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::nullopt;
    return File(fd);
}

std::optional<File> open_anonymous_file(const std::string& path) {
    if (auto unnamed = open_unnamed_file(AT_FDCWD, path.c_str(), O_RDWR, 0600)) return unnamed;
    // A kernel without unnamed files takes the flag for a directory opened to write (EISDIR); a
    // file system without them refuses it. Any other failure would meet the named file too.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return std::nullopt;
    std::string pattern = path + "/.anonymousXXXXXX";
    const int named = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (named < 0) return std::nullopt;
    ::unlink(pattern.c_str());
    return File(named);
}

bool name_unnamed_file(int fd, int dir, const char* name) {
    // Through the descriptor itself where the kernel lets the file's opener do so (Linux 6.10 on;
    // before, only with CAP_DAC_READ_SEARCH, else ENOENT): no walk of /proc for each file.
    if (::linkat(fd, "", dir, name, AT_EMPTY_PATH) == 0) return true;
    if (errno != ENOENT && errno != EPERM && errno != EINVAL) return false;
    return ::linkat(AT_FDCWD, descriptor_path(fd).c_str(), dir, name, AT_SYMLINK_FOLLOW) == 0;
}

} // namespace platform::fs
