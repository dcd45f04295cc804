#include "platform/fs/open_files_room.hpp"

#include "platform/fs/dir_batch.hpp"
#include "platform/fs/file.hpp"

#include <algorithm>
#include <array>
#include <fcntl.h>
#include <sys/resource.h>

namespace platform::fs {
namespace {

// Taken as open where `/proc` cannot say: the interpreter's, the standard streams, a few of the
// host's.
constexpr std::size_t kOpenWhenUncounted = 32;

// The descriptors open now, the listing's own included.
std::size_t open_descriptors() {
    const File listing(::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing.is_open()) return kOpenWhenUncounted;
    std::array<char, 8192> buffer{};
    std::size_t count = 0;
    for (;;) {
        const auto got = read_dir_batch(listing.fd(), buffer);
        if (!got) return kOpenWhenUncounted;
        if (*got == 0) return count;
        visit_dir_batch({buffer.data(), *got}, [&](std::string_view, unsigned char) { ++count; });
    }
}

} // namespace

std::size_t open_files_room() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX / 2;
    const auto most = static_cast<std::size_t>(limit.rlim_cur);
    const std::size_t open = open_descriptors();
    return most > open ? most - open : 0;
}

std::size_t width_within_room(std::size_t full, std::size_t room, std::size_t full_need) {
    if (room >= full_need || full_need == 0) return full;
    return std::max<std::size_t>(1, full * room / full_need);
}

} // namespace platform::fs
