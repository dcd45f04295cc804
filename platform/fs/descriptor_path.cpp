#include "platform/fs/descriptor_path.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace platform::fs {

std::string descriptor_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

bool name_unnamed_file(int fd, int dir, const char* name) {
    return ::linkat(AT_FDCWD, descriptor_path(fd).c_str(), dir, name, AT_SYMLINK_FOLLOW) == 0;
}

} // namespace platform::fs
