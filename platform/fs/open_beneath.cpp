/*
 * Opens a file for reading under a root directory, having the kernel confine the whole resolution
 * in one call on the root's descriptor. Where that call is unavailable, the root and the joined
 * path are both canonicalised and compared before the open. Either route reports a path that
 * leaves the root through an error number, which is what is_escape_refusal looks at.
 */
#include "platform/fs/open_beneath.hpp"

#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"

#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform::fs {

namespace {

using Kind = FsIoError::Kind;

FsIoError open_failure(std::string_view root, std::string_view relative, int code) {
    return FsIoError(Kind::OpenFile, join(root, relative), IoError::from_errno(code));
}

// -1 with errno ENOSYS where the kernel (or a sandbox) has no `openat2`.
int openat2_beneath(int dir, const std::string& relative) {
    // Fields not set below must be zero, as the kernel rejects a mode given without a creating
    // flag; the size passed along tells it which form of the struct this is.
    open_how how{};
    how.flags = O_RDONLY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    int fd;
    do {
        fd = static_cast<int>(::syscall(SYS_openat2, dir, relative.c_str(), &how, sizeof how));
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Without `openat2`: the path must canonicalise inside the root; a path that exists but does
// not canonicalise (a link to a pipe, a dangling link) is refused rather than opened.
std::expected<File, FsIoError> open_checked_by_path(std::string_view root, std::string_view relative) {
    const std::string path = join(root, relative);
    auto canonical_root = fs_canonicalize(root);
    if (!canonical_root) return std::unexpected(canonical_root.error());
    auto resolved = fs_canonicalize(path);
    if (!resolved) {
        // Tells a name that is absent, reported with lstat's own error such as ENOENT, from one
        // that exists but cannot be resolved, reported as EXDEV.
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return std::unexpected(open_failure(root, relative, errno));
        return std::unexpected(open_failure(root, relative, EXDEV));
    }
    if (!starts_with(*resolved, *canonical_root)) return std::unexpected(open_failure(root, relative, EXDEV));
    return fs_open_file(*resolved);
}

} // namespace

std::expected<File, FsIoError> fs_open_file_beneath(std::string_view root, std::string_view relative) {
    const std::string root_text(root);
    const int dir = ::open(root_text.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return std::unexpected(FsIoError(Kind::OpenFile, root_text, IoError::last_os_error()));
    const int fd = openat2_beneath(dir, std::string(relative));
    // Saved before close, which may overwrite errno.
    const int code = errno;
    ::close(dir);
    if (fd >= 0) return File(fd);
    // A sandbox may answer a filtered call with EPERM, so that too leads to the check by path.
    if (code == ENOSYS || code == EPERM) return open_checked_by_path(root, relative);
    return std::unexpected(open_failure(root, relative, code));
}

bool is_escape_refusal(const FsIoError& error) {
    const auto code = error.error().raw_os_error();
    return code && (*code == EXDEV || *code == ELOOP);
}

} // namespace platform::fs
