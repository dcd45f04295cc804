/*
 * Lists the names a caller's predicate accepts in a held directory, and checks by device and inode
 * that a name still leads to an open descriptor, since entries may change between listing and
 * removal.
 */
#include "platform/fs/swept_names.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::fs {
namespace {

// A directory holding more entries than this is not read further.
constexpr std::size_t kMaxSweptEntries = 100000;

struct SweptListingCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

} // namespace

std::vector<std::string> swept_names_in(const HeldDir& dir, const std::function<bool(std::string_view)>& wanted) {
    std::vector<std::string> names;
    // Opening "." anew gives the listing its own read position and a descriptor that closedir may
    // close, leaving the held one alone.
    const int listed = ::openat(dir.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return names;
    const std::unique_ptr<DIR, SweptListingCloser> listing(::fdopendir(listed));
    // fdopendir takes the descriptor over only on success, so a failure must close it here.
    if (!listing) {
        ::close(listed);
        return names;
    }
    std::size_t seen = 0;
    while (const dirent* entry = ::readdir(listing.get())) {
        if (++seen > kMaxSweptEntries) break;
        if (wanted(entry->d_name)) names.emplace_back(entry->d_name);
    }
    return names;
}

bool still_named(const HeldDir& dir, const std::string& name, int fd) {
    struct stat by_name {};
    struct stat held {};
    return ::fstatat(dir.fd(), name.c_str(), &by_name, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &held) == 0 &&
           by_name.st_dev == held.st_dev && by_name.st_ino == held.st_ino;
}

} // namespace platform::fs
