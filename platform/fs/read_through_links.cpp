/*
 * Reads files whose own name may be a symbolic link, as long as the link stays within the
 * permitted roots. The first open refuses to follow a link in the last name, and only its ELOOP
 * leads to the costlier route that asks for the roots and resolves the link. Whichever route
 * opened the file, its type is checked on the descriptor before it is handed out. The byte and
 * text readers build on that open and report its failures as read failures of the same target.
 */
#include "platform/fs/read_through_links.hpp"

#include "platform/fs/atomic_write.hpp"
#include "platform/text/utf8.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform::fs {
namespace {

using Kind = FsIoError::Kind;

FsIoError open_failure(std::string_view target, IoError error) {
    return FsIoError(Kind::OpenFile, std::string(target), std::move(error));
}

// A C string stops at the first NUL, so without this refusal the system would be given a shorter
// name than the caller's.
IoError nul_in_name() {
    return IoError::with_message(ErrorKind::InvalidInput, "file name contained an unexpected NUL byte");
}

// Never waits on a pipe or a device, never follows a link in the last name.
constexpr int kOpenFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

int open_no_follow(int dir, const std::string& name) {
    int fd;
    do {
        fd = ::openat(dir, name.c_str(), kOpenFlags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// The file as the caller's directory path reaches it; ELOOP when its own name is a link.
std::expected<File, FsIoError> open_plain(std::string_view target) {
    if (target.find('\0') != std::string_view::npos) return std::unexpected(open_failure(target, nul_in_name()));
    // AT_FDCWD makes a relative target count from the current directory, as a plain open would.
    const int fd = open_no_follow(AT_FDCWD, std::string(target));
    if (fd < 0) return std::unexpected(open_failure(target, IoError::last_os_error()));
    return File(fd);
}

// The entry a write of `target` would reach, opened: links followed within the roots only.
std::expected<File, FsIoError> open_through_links(std::string_view target, const LinkRootsOf& roots_of,
                                                  std::string_view scope) {
    const auto roots = roots_of();
    auto entry = fs_hold_write_target(target, roots, scope);
    // The inner error is kept and only the outer kind becomes OpenFile, so a refusal still carries
    // its own text.
    if (!entry) return std::unexpected(open_failure(target, entry.error().error()));
    // A name swapped for a link since the walk fails here with ELOOP rather than being followed.
    const int fd = open_no_follow(entry->dir.fd(), entry->name);
    if (fd < 0) return std::unexpected(open_failure(target, IoError::last_os_error()));
    return File(fd);
}

std::expected<void, FsIoError> require_regular_file(std::string_view target, const File& file) {
    struct stat st {};
    // Asks about the open descriptor rather than the path, so the answer concerns the very file
    // that will be read.
    if (::fstat(file.fd(), &st) != 0) return std::unexpected(open_failure(target, IoError::last_os_error()));
    if (S_ISREG(st.st_mode)) return {};
    // Opening a directory read-only succeeds, so it has to be turned away here. A pipe also gets
    // this far, because O_NONBLOCK lets its open return without a writer.
    if (S_ISDIR(st.st_mode)) return std::unexpected(open_failure(target, IoError::from_errno(EISDIR)));
    return std::unexpected(open_failure(
        target, IoError::with_message(ErrorKind::InvalidInput, fmt::format("`{}` is not a regular file", target))));
}

} // namespace

std::expected<File, FsIoError> fs_open_file_through_links(std::string_view target, const LinkRootsOf& roots_of,
                                                          std::string_view scope) {
    auto file = open_plain(target);
    // Other failures, ENOENT among them, are final and never call `roots_of`.
    if (!file && file.error().error().raw_os_error() == ELOOP) file = open_through_links(target, roots_of, scope);
    if (!file) return file;
    if (auto regular = require_regular_file(target, *file); !regular) return std::unexpected(regular.error());
    return file;
}

std::expected<std::string, FsIoError> fs_read_bytes_through_links(std::string_view target, const LinkRootsOf& roots_of,
                                                                  std::uint64_t max_bytes, std::string_view scope) {
    auto file = fs_open_file_through_links(target, roots_of, scope);
    // Rewrapped because the opener reports OpenFile, while callers of a read expect ReadFile; the
    // cause is carried over unchanged.
    if (!file) return std::unexpected(FsIoError(Kind::ReadFile, std::string(target), file.error().error()));
    auto bytes = file->read_to_end(max_bytes);
    if (!bytes) return std::unexpected(FsIoError(Kind::ReadFile, std::string(target), std::move(bytes.error())));
    return std::move(*bytes);
}

FsIoError not_utf8_read_error(std::string_view target) {
    return FsIoError(Kind::ReadFile, std::string(target),
                     IoError::with_message(ErrorKind::InvalidData, "stream did not contain valid UTF-8"));
}

std::expected<std::string, FsIoError> fs_read_to_string_through_links(std::string_view target,
                                                                      const LinkRootsOf& roots_of,
                                                                      std::uint64_t max_bytes, std::string_view scope) {
    auto text = fs_read_bytes_through_links(target, roots_of, max_bytes, scope);
    // A failed read passes through untouched, already being a ReadFile error; bytes that are not
    // valid UTF-8 are dropped whole rather than repaired.
    if (text && !text::is_valid_utf8(*text)) return std::unexpected(not_utf8_read_error(target));
    return text;
}

std::expected<bool, FsIoError> fs_is_file_or_link(std::string_view path) {
    if (path.find('\0') != std::string_view::npos)
        return std::unexpected(FsIoError(Kind::IsFile, std::string(path), nul_in_name()));
    const std::string c_path(path);
    struct stat st {};
    // lstat looks at the name itself, so a dangling link is still found here and is judged by the
    // stat at the end.
    if (::lstat(c_path.c_str(), &st) != 0) {
        // Only a missing entry answers false. Other failures, such as a path that goes through a
        // regular file, are reported as errors.
        if (errno == ENOENT) return false;
        return std::unexpected(FsIoError(Kind::IsFile, c_path, IoError::last_os_error()));
    }
    // A directory or pipe named directly gives false, although a link leading to one gives true
    // below.
    if (!S_ISLNK(st.st_mode)) return S_ISREG(st.st_mode);
    // A link counts unless it dangles: one leading to a directory, a device or a loop is there.
    return ::stat(c_path.c_str(), &st) == 0 || errno != ENOENT;
}

} // namespace platform::fs
