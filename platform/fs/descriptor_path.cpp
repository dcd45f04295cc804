#include "platform/fs/descriptor_path.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform::fs {

std::string descriptor_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

bool name_unnamed_file(int fd, int dir, const char* name) {
    // Through the descriptor itself where the kernel lets the file's opener do so (Linux 6.10 on;
    // before, only with CAP_DAC_READ_SEARCH, else ENOENT): no walk of /proc for each file.
    if (::linkat(fd, "", dir, name, AT_EMPTY_PATH) == 0) return true;
    if (errno != ENOENT && errno != EPERM && errno != EINVAL) return false;
    return ::linkat(AT_FDCWD, descriptor_path(fd).c_str(), dir, name, AT_SYMLINK_FOLLOW) == 0;
}

} // namespace platform::fs
