/*
 * Wraps `getdents64` so that a signal only repeats the call, while 0 bytes at the end counts as
 * success.
 */
#include "platform/fs/dir_batch.hpp"

#include <cerrno>
#include <unistd.h>

namespace platform::fs {

std::expected<std::size_t, int> read_dir_batch(int fd, std::span<char> buffer) {
    for (;;) {
        const ssize_t got = ::getdents64(fd, buffer.data(), buffer.size());
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) return std::unexpected(errno);
    }
}

} // namespace platform::fs
