/*
 * Works on files and directories through an open directory descriptor, so operations stay tied to
 * that directory even if its path is later renamed or replaced. The `*_beneath` methods hand a
 * multi-part path to `BeneathWalk` and relabel the handle it returns, while the one-name methods
 * call the matching `*at` system call. Here `path_` only labels errors and new handles; the
 * descriptor decides where the work happens.
 */
#include "platform/fs/held_dir.hpp"

#include "platform/fs/descriptor_path.hpp"
#include "platform/fs/path.hpp"

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::fs {
namespace {

using Kind = FsIoError::Kind;

// Deeper trees than this are not ours to remove.
constexpr int kMaxRemovalDepth = 256;

// A slash or `..` could lead outside the held directory, and `.` names the directory itself: `a`
// passes, `a/b` and `..` don't.
bool is_one_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

} // namespace

std::expected<HeldDir, FsIoError> HeldDir::open(std::string_view path) {
    std::string text(path.empty() ? "." : path);
    // An O_PATH descriptor serves as an anchor for the `*at` calls but can't be read or listed,
    // and needs no read permission on the directory.
    const int fd = ::open(text.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(FsIoError(Kind::OpenFile, std::string(path), IoError::last_os_error()));
    return HeldDir(File(fd), std::string(path));
}

std::optional<std::string> HeldDir::location() const {
    char buffer[PATH_MAX];
    const std::string link = descriptor_path(fd());
    const ssize_t length = ::readlink(link.c_str(), buffer, sizeof buffer);
    // readlink neither adds a NUL nor reports truncation, so a completely filled buffer is treated
    // as cut off and yields nothing.
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof buffer || buffer[0] != '/') return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(length));
}

std::expected<HeldDir, FsIoError> HeldDir::duplicate() const {
    // The copy is close-on-exec from the start, which plain dup would not give.
    const int copy = ::fcntl(fd(), F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return std::unexpected(FsIoError(Kind::OpenFile, path_, IoError::last_os_error()));
    return HeldDir(File(copy), path_);
}

std::expected<HeldDir, FsIoError> HeldDir::open_dir_beneath(std::string_view relative) const {
    auto walked = BeneathWalk::run(*this, relative, BeneathWalk::Goal::Directory);
    if (!walked) return std::unexpected(FsIoError(Kind::OpenFile, join(path_, relative), IoError::from_errno(walked.error())));
    walked->dir.path_ = join(path_, relative);
    return std::move(walked->dir);
}

std::expected<HeldDir, FsIoError> HeldDir::make_dirs_beneath(std::string_view relative, mode_t mode) const {
    auto walked = BeneathWalk::run(*this, relative, BeneathWalk::Goal::MakeDirectories, mode);
    if (!walked) return std::unexpected(FsIoError(Kind::MkDir, join(path_, relative), IoError::from_errno(walked.error())));
    walked->dir.path_ = join(path_, relative);
    return std::move(walked->dir);
}

std::expected<HeldEntry, FsIoError> HeldDir::entry_beneath(std::string_view relative) const {
    auto walked = BeneathWalk::run(*this, relative, BeneathWalk::Goal::Entry);
    if (!walked) return std::unexpected(FsIoError(Kind::OpenFile, join(path_, relative), IoError::from_errno(walked.error())));
    // The handle is on the directory holding the entry, so its label drops the last part: `out`
    // with `a/b.txt` gives `out/a`.
    walked->dir.path_ = std::string(parent(join(path_, relative)).value_or(""));
    return std::move(*walked);
}

std::expected<File, FsIoError> HeldDir::open_file(std::string_view name, int flags, mode_t mode) const {
    const std::string text(name);
    if (!is_one_name(name)) return std::unexpected(FsIoError(Kind::OpenFile, join(path_, name), IoError::from_errno(EINVAL)));
    int opened;
    do {
        // O_NOFOLLOW keeps a link at this name from being followed to its target; `mode` matters
        // only when `flags` can create the file.
        opened = ::openat(fd(), text.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    } while (opened < 0 && errno == EINTR);
    if (opened < 0) return std::unexpected(FsIoError(Kind::OpenFile, join(path_, name), IoError::last_os_error()));
    return File(opened);
}

std::expected<void, FsIoError> HeldDir::make_dir(std::string_view name, mode_t mode) const {
    const std::string text(name);
    // A bad name skips the system call, leaving errno unrelated, so the name is tested again to
    // choose between EINVAL and the system's error.
    if (!is_one_name(name) || ::mkdirat(fd(), text.c_str(), mode) != 0)
        return std::unexpected(FsIoError(Kind::MkDir, join(path_, name),
                                         is_one_name(name) ? IoError::last_os_error() : IoError::from_errno(EINVAL)));
    return {};
}

std::expected<void, FsIoError> HeldDir::rename(std::string_view from, std::string_view to) const {
    const std::string from_text(from);
    const std::string to_text(to);
    if (!is_one_name(from) || !is_one_name(to))
        return std::unexpected(FsIoError(Kind::Move, join(path_, from), join(path_, to), IoError::from_errno(EINVAL)));
    // An existing file at `to` is replaced in one step, so other processes find either the old or
    // the new one there.
    if (::renameat(fd(), from_text.c_str(), fd(), to_text.c_str()) != 0)
        return std::unexpected(FsIoError(Kind::Move, join(path_, from), join(path_, to), IoError::last_os_error()));
    return {};
}

std::expected<void, FsIoError> HeldDir::remove_file(std::string_view name) const {
    const std::string text(name);
    if (!is_one_name(name) || ::unlinkat(fd(), text.c_str(), 0) != 0)
        return std::unexpected(FsIoError(Kind::RmFile, join(path_, name),
                                         is_one_name(name) ? IoError::last_os_error() : IoError::from_errno(EINVAL)));
    return {};
}

std::expected<std::optional<Metadata>, FsIoError> HeldDir::status(std::string_view name) const {
    const std::string text(name);
    struct stat st {};
    // fstatat reports ENOENT for an empty name, so `.` is used to let it mean the held directory
    // itself.
    if (::fstatat(fd(), text.empty() ? "." : text.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return std::optional<Metadata>{};
        return std::unexpected(FsIoError(Kind::Metadata, join(path_, name), IoError::last_os_error()));
    }
    return Metadata::from_stat(st);
}

std::expected<void, FsIoError> HeldDir::remove_tree(std::string_view name) const {
    return remove_tree_at(name, 0);
}

std::expected<void, FsIoError> HeldDir::remove_tree_at(std::string_view name, int depth) const {
    const std::string text(name);
    auto failure = [&](int code) {
        return std::unexpected(FsIoError(Kind::RmDir, join(path_, name), IoError::from_errno(code)));
    };
    if (!is_one_name(name)) return failure(EINVAL);
    // Unlinking first removes files and links without opening them. A directory fails with EISDIR
    // on Linux and EPERM under POSIX, so just those two errors go on to the recursive part.
    if (::unlinkat(fd(), text.c_str(), 0) == 0) return {};
    if (errno != EISDIR && errno != EPERM) return failure(errno);
    // The top name has depth 0, so directories at depths 0 to 255 may be entered and one at 256
    // fails, while files there were already unlinked above.
    if (depth >= kMaxRemovalDepth) return failure(ELOOP);
    const int listed = ::openat(fd(), text.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (listed < 0) return failure(errno);
    // fdopendir takes over `listed`, so the child gets its own duplicate for the `*at` calls.
    const HeldDir child(File(::fcntl(listed, F_DUPFD_CLOEXEC, 0)), join(path_, name));
    const std::unique_ptr<DIR, DirCloser> listing(::fdopendir(listed));
    if (!listing) {
        ::close(listed);
        return failure(errno);
    }
    if (!child.dir_.is_open()) return failure(EMFILE);
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string_view child_name(entry->d_name);
        if (child_name == "." || child_name == "..") continue;
        if (auto removed = child.remove_tree_at(child_name, depth + 1); !removed) return removed;
    }
    // Succeeds only on an empty directory, so an entry added after the listing makes this fail.
    if (::unlinkat(fd(), text.c_str(), AT_REMOVEDIR) != 0) return failure(errno);
    return {};
}

} // namespace platform::fs
