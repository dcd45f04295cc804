#include "platform/fs/held_within_roots.hpp"

#include "platform/fs/held_dir.hpp"
#include "platform/fs/link_target.hpp"
#include "platform/fs/path.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <optional>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::fs {
namespace {

using Kind = FsIoError::Kind;

// A name that changes kind between looking and opening is looked at again, this many times.
constexpr int kRaceAttempts = 8;

std::unexpected<FsIoError> failure(Kind kind, const std::string& shown, int code) {
    return std::unexpected(FsIoError(kind, shown, IoError::from_errno(code)));
}

// Where the link `name` in `from` leads, as a path from `/`: a relative text counts from the
// directory's own location, whose names hold no link, so its leading `..` are taken off there.
std::expected<std::string, int> link_destination(const HeldDir& from, const std::string& name) {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlinkat(from.fd(), name.c_str(), buffer, sizeof buffer);
    if (length < 0) return std::unexpected(errno);
    if (static_cast<std::size_t>(length) == sizeof buffer) return std::unexpected(ENAMETOOLONG);
    const std::string_view text(buffer, static_cast<std::size_t>(length));
    if (is_absolute(text)) return std::string(text);
    auto base = from.location();
    if (!base) return std::unexpected(EXDEV);
    std::string rest;
    bool leading = true;
    for (const Component& part : components(text)) {
        if (leading && part.kind == Component::Kind::ParentDir) {
            base = std::string(parent(*base).value_or("/"));
            continue;
        }
        if (part.kind == Component::Kind::CurDir) continue;
        leading = false;
        rest = join(rest, part.text);
    }
    return join(*base, rest);
}

// `destination` walked beneath the root that holds it, the widest first; EXDEV where none does
// or the walk leaves it.
std::expected<HeldEntry, int> walk_within_roots(const std::string& destination, std::span<const std::string> roots,
                                                BeneathWalk::Goal goal) {
    for (auto root = roots.rbegin(); root != roots.rend(); ++root) {
        auto held_root = HeldDir::open(*root);
        if (!held_root) continue;
        const auto location = held_root->location();
        if (!location) continue;
        const auto below = strip_prefix(destination, *location);
        if (!below) continue;
        auto walked = BeneathWalk::run(*held_root, *below, goal);
        if (walked || walked.error() != EXDEV) return walked;
    }
    return std::unexpected(EXDEV);
}

FsIoError outside_refusal(Kind kind, const std::string& shown, const std::string& destination,
                          std::string_view scope) {
    return FsIoError(kind, shown,
                     IoError::with_message(ErrorKind::PermissionDenied,
                                           fmt::format("`{}` is a symbolic link to `{}`, outside {}", shown,
                                                       where_path_leads(destination), scope)));
}

// The link `at` names followed within the bounds: where it ends, held, or why not (a refusal is a
// `kind` failure).
std::expected<HeldEntry, FsIoError> follow_within_roots(const NameInHeldDir& at, const LinkBounds& bounds,
                                                        BeneathWalk::Goal goal, Kind kind) {
    auto destination = link_destination(at.from, std::string(at.name));
    if (!destination) return failure(Kind::OpenFile, at.shown, destination.error());
    auto walked = walk_within_roots(*destination, bounds.roots(), goal);
    if (walked) return std::move(*walked);
    if (walked.error() == EXDEV) return std::unexpected(outside_refusal(kind, at.shown, *destination, bounds.scope));
    return failure(Kind::OpenFile, at.shown, walked.error());
}

// Whether an open of a name that was just looked at failed because it changed meanwhile.
bool changed_meanwhile(int code) { return code == ENOENT || code == ELOOP || code == ENOTDIR; }

// The refusal of what the status `st` shows, unless it is a regular file.
std::optional<FsIoError> not_regular(const struct stat& st, const std::string& shown) {
    if (S_ISREG(st.st_mode)) return std::nullopt;
    if (S_ISDIR(st.st_mode)) return FsIoError(Kind::ReadFile, shown, IoError::from_errno(EISDIR));
    return FsIoError(Kind::ReadFile, shown, IoError::with_message(ErrorKind::InvalidInput, "not a regular file"));
}

// What was opened, refused again unless a regular file: the name may have changed since its status
// was taken.
std::expected<File, FsIoError> only_regular(File file, const std::string& shown) {
    struct stat st {};
    if (::fstat(file.fd(), &st) != 0) return failure(Kind::ReadFile, shown, errno);
    if (auto refused = not_regular(st, shown)) return std::unexpected(std::move(*refused));
    return file;
}

} // namespace

std::expected<HeldDir, FsIoError> hold_dir_within_roots(NameInHeldDir at, const LinkBounds& bounds, bool make) {
    const HeldDir& from = at.from;
    const std::string& shown = at.shown;
    const std::string text(at.name);
    for (int attempt = 0; attempt < kRaceAttempts; ++attempt) {
        struct stat st {};
        if (::fstatat(from.fd(), text.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT || !make) return failure(Kind::OpenFile, shown, errno);
            if (::mkdirat(from.fd(), text.c_str(), 0777) != 0 && errno != EEXIST) return failure(Kind::MkDir, shown, errno);
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            const int fd = ::openat(from.fd(), text.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0) return BeneathWalk::hold(File(fd), std::move(at.shown));
            if (changed_meanwhile(errno)) continue;
            return failure(Kind::OpenFile, shown, errno);
        }
        if (!S_ISLNK(st.st_mode)) return failure(Kind::OpenFile, shown, ENOTDIR);
        auto followed = follow_within_roots(at, bounds, BeneathWalk::Goal::Directory, Kind::WriteFile);
        if (!followed) return std::unexpected(std::move(followed.error()));
        const int fd = ::fcntl(followed->dir.fd(), F_DUPFD_CLOEXEC, 0);
        if (fd < 0) return failure(Kind::OpenFile, shown, errno);
        return BeneathWalk::hold(File(fd), std::move(at.shown));
    }
    return failure(Kind::OpenFile, shown, ELOOP);
}

std::expected<File, FsIoError> open_file_within_roots(const NameInHeldDir& at, const LinkBounds& bounds) {
    const HeldDir& from = at.from;
    const std::string& shown = at.shown;
    const std::string text(at.name);
    // What is not a regular file is refused from its status, never opened: even a non-blocking
    // open of a pipe completes a writer's open that waits on it. Non-blocking still, for a pipe
    // put there between the status and the open.
    constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
    for (int attempt = 0; attempt < kRaceAttempts; ++attempt) {
        struct stat st {};
        if (::fstatat(from.fd(), text.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return failure(Kind::OpenFile, shown, errno);
        if (!S_ISLNK(st.st_mode)) {
            if (auto refused = not_regular(st, shown)) return std::unexpected(std::move(*refused));
            const int fd = ::openat(from.fd(), text.c_str(), kFlags);
            if (fd >= 0) return only_regular(File(fd), shown);
            if (changed_meanwhile(errno)) continue;
            return failure(Kind::OpenFile, shown, errno);
        }
        auto followed = follow_within_roots(at, bounds, BeneathWalk::Goal::Entry, Kind::ReadFile);
        if (!followed) return std::unexpected(std::move(followed.error()));
        if (::fstatat(followed->dir.fd(), followed->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (changed_meanwhile(errno) && errno != ENOENT) continue;
            return failure(Kind::OpenFile, shown, errno);
        }
        if (S_ISLNK(st.st_mode)) continue;
        if (auto refused = not_regular(st, shown)) return std::unexpected(std::move(*refused));
        const int fd = ::openat(followed->dir.fd(), followed->name.c_str(), kFlags);
        if (fd >= 0) return only_regular(File(fd), shown);
        if (changed_meanwhile(errno) && errno != ENOENT) continue;
        return failure(Kind::OpenFile, shown, errno);
    }
    return failure(Kind::OpenFile, shown, ELOOP);
}

} // namespace platform::fs
