#include "platform/http/body_spool.hpp"

#include "platform/fs/temp_dir.hpp"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace platform::http {

namespace {

// An unnamed file where the system allows one; else a named one removed at once.
int open_unnamed_file(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
    std::string pattern = dir + "/.spoolXXXXXX";
    const int named = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (named >= 0) ::unlink(pattern.c_str());
    return named;
}

} // namespace

std::optional<BodySpool> BodySpool::create() {
    const int fd = open_unnamed_file(fs::system_temp_dir());
    if (fd < 0) return std::nullopt;
    return BodySpool(fs::File(fd));
}

bool BodySpool::append(std::string_view chunk) {
    if (!file_.write_all(chunk)) return false;
    size_ += chunk.size();
    return true;
}

bool BodySpool::replay(const std::function<bool(std::string_view)>& consumer) const {
    std::array<char, 64 * 1024> block{};
    for (std::uint64_t at = 0; at < size_;) {
        const ssize_t n = ::pread(file_.fd(), block.data(), block.size(), static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += static_cast<std::uint64_t>(n);
        if (!consumer(std::string_view(block.data(), static_cast<std::size_t>(n)))) return true;
    }
    return true;
}

} // namespace platform::http
