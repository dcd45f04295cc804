/*
 * Only formats the number; whether `fd` is open goes unchecked.
 */
#include "platform/fs/descriptor_path.hpp"

namespace platform::fs {

std::string descriptor_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

} // namespace platform::fs
