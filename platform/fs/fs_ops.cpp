/*
 * Runs file-system calls on string-view paths and turns failures into an FsIoError that carries
 * the operation's kind and, where one was given, the path. A path is first copied by `c_path`,
 * then handed to the system, and `fail` wraps the resulting IoError for the caller. `open_with`,
 * `stat_path` and `test_type` hold the steps several operations share. Nothing is kept between
 * calls, but relative paths depend on the process's current directory.
 */
#include "platform/fs/fs_ops.hpp"

#include "platform/fs/path.hpp"
#include "platform/text/utf8.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::fs {
namespace {

using Kind = FsIoError::Kind;

// A path as the C string the system calls need; an embedded NUL is refused up front.
std::expected<std::string, IoError> c_path(std::string_view path) {
    // A C string ends at its first NUL, so `a\0b` would otherwise reach the system as `a` and act
    // on a different file.
    if (path.find('\0') != std::string_view::npos)
        return std::unexpected(
            IoError::with_message(ErrorKind::InvalidInput, "file name contained an unexpected NUL byte"));
    return std::string(path);
}

FsIoError fail(Kind kind, std::string_view path, IoError error) {
    return FsIoError(kind, std::string(path), std::move(error));
}

FsResult<File> open_with(Kind kind, std::string_view path, int flags) {
    auto c = c_path(path);
    if (!c) return std::unexpected(fail(kind, path, c.error()));
    int fd;
    do {
        // Mode 0666 counts only when the flags hold O_CREAT, and the umask then takes bits off:
        // with umask 022 a new file gets 0644. A signal can interrupt a blocking open, hence the
        // retry on EINTR.
        fd = ::open(c->c_str(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::unexpected(fail(kind, path, IoError::last_os_error()));
    return File(fd);
}

// Gives back a bare IoError so that callers can wrap it in their own kind. With `follow` false a
// symbolic link is reported as itself.
std::expected<struct stat, IoError> stat_path(std::string_view path, bool follow) {
    auto c = c_path(path);
    if (!c) return std::unexpected(c.error());
    struct stat st {};
    const int rc = follow ? ::stat(c->c_str(), &st) : ::lstat(c->c_str(), &st);
    if (rc != 0) return std::unexpected(IoError::last_os_error());
    return st;
}

FsResult<bool> test_type(std::string_view path, Kind kind, bool want_dir) {
    auto st = stat_path(path, true);
    if (!st) {
        // A missing path is an answer, not a failure; the status follows links, so a link to
        // nothing also ends up here.
        if (st.error().kind() == ErrorKind::NotFound) return false;
        return std::unexpected(fail(kind, path, st.error()));
    }
    return want_dir ? S_ISDIR(st->st_mode) : S_ISREG(st->st_mode);
}

// Filesystem error codes on POSIX systems hold errno values, so the number carries over unchanged.
IoError from_error_code(const std::error_code& ec) { return IoError::from_errno(ec.value()); }

} // namespace

FsResult<std::string> fs_canonicalize_native(std::string_view path) {
    auto c = c_path(path);
    if (!c) return std::unexpected(fail(Kind::Canonicalize, path, c.error()));
    char* resolved = ::realpath(c->c_str(), nullptr);
    if (resolved == nullptr) return std::unexpected(fail(Kind::Canonicalize, path, IoError::last_os_error()));
    // With a null buffer realpath allocates its result with malloc, so it is copied and then freed
    // here.
    std::string result(resolved);
    std::free(resolved);
    return result;
}

FsResult<std::string> fs_canonicalize(std::string_view path) {
    auto result = fs_canonicalize_native(path);
    if (result && !text::is_valid_utf8(*result))
        return std::unexpected(fail(Kind::Canonicalize, path, IoError::from_kind(ErrorKind::InvalidData)));
    return result;
}

FsResult<std::string> fs_absolute(std::string_view path) {
    if (path.empty())
        return std::unexpected(
            fail(Kind::Absolute, path,
                 IoError::with_message(ErrorKind::InvalidInput, "cannot make an empty path absolute")));
    std::string result;
    if (is_absolute(path)) {
        result = std::string(path);
    } else {
        auto cwd = fs_current_dir();
        // Unwraps the inner error and wraps it again, since the CurrentDir failure doesn't name
        // the path the caller passed.
        if (!cwd) return std::unexpected(fail(Kind::Absolute, path, cwd.error().error()));
        result = join(*cwd, path);
    }
    // Checked on the joined result, so a current directory that isn't UTF-8 fails even for a plain
    // ASCII path.
    if (!text::is_valid_utf8(result))
        return std::unexpected(
            fail(Kind::Absolute, path,
                 IoError::with_message(ErrorKind::InvalidData,
                                       "path contains invalid UTF-8 characters: " + text::to_utf8_lossy(result))));
    return result;
}

FsResult<void> fs_create_dir(std::string_view path) {
    auto c = c_path(path);
    if (!c) return std::unexpected(fail(Kind::MkDir, path, c.error()));
    if (::mkdir(c->c_str(), 0777) != 0) return std::unexpected(fail(Kind::MkDir, path, IoError::last_os_error()));
    return {};
}

FsResult<void> fs_create_dir_all(std::string_view path) {
    auto c = c_path(path);
    if (!c) return std::unexpected(fail(Kind::MkDir, path, c.error()));
    std::error_code ec;
    // Directories that already exist count as success, unlike in `fs_create_dir`, where mkdir
    // fails with EEXIST. A failure midway leaves the parents made so far in place.
    std::filesystem::create_directories(*c, ec);
    if (ec) return std::unexpected(fail(Kind::MkDir, path, from_error_code(ec)));
    return {};
}

FsResult<File> fs_open_file(std::string_view path) { return open_with(Kind::OpenFile, path, O_RDONLY); }

FsResult<File> fs_create_file(std::string_view path) {
    return open_with(Kind::CreateFile, path, O_WRONLY | O_CREAT | O_TRUNC);
}

FsResult<std::string> fs_read(std::string_view path) {
    auto file = open_with(Kind::ReadFile, path, O_RDONLY);
    if (!file) return std::unexpected(file.error());
    auto content = file->read_to_end();
    if (!content) return std::unexpected(fail(Kind::ReadFile, path, content.error()));
    return std::move(*content);
}

FsResult<bool> fs_content_is(std::string_view path, std::string_view expected) {
    auto file = open_with(Kind::ReadFile, path, O_RDONLY);
    if (!file) return std::unexpected(file.error());
    auto same = file->rest_is(expected);
    if (!same) return std::unexpected(fail(Kind::ReadFile, path, same.error()));
    return *same;
}

FsResult<std::string> fs_read_to_string(std::string_view path) {
    auto content = fs_read(path);
    if (content && !text::is_valid_utf8(*content))
        return std::unexpected(fail(
            Kind::ReadFile, path, IoError::with_message(ErrorKind::InvalidData, "stream did not contain valid UTF-8")));
    return content;
}

FsResult<void> fs_write(std::string_view path, std::string_view bytes) {
    // O_TRUNC empties an existing file at the open, so after a failed write its old bytes are
    // already gone.
    auto file = open_with(Kind::WriteFile, path, O_WRONLY | O_CREAT | O_TRUNC);
    if (!file) return std::unexpected(file.error());
    if (auto written = file->write_all(bytes); !written)
        return std::unexpected(fail(Kind::WriteFile, path, written.error()));
    return {};
}

FsResult<void> fs_remove_file(std::string_view path) {
    auto c = c_path(path);
    if (!c) return std::unexpected(fail(Kind::RmFile, path, c.error()));
    if (::unlink(c->c_str()) != 0) return std::unexpected(fail(Kind::RmFile, path, IoError::last_os_error()));
    return {};
}

FsResult<void> fs_remove_dir(std::string_view path) {
    // Looks at the entry without following it, so a link to a directory takes the unlink branch
    // and its target stays. This call also refuses embedded NULs, so the later calls can use the
    // path without `c_path`.
    auto st = stat_path(path, false);
    if (!st) return std::unexpected(fail(Kind::RmDir, path, st.error()));
    if (S_ISLNK(st->st_mode)) {
        if (::unlink(std::string(path).c_str()) != 0)
            return std::unexpected(fail(Kind::RmDir, path, IoError::last_os_error()));
        return {};
    }
    if (!S_ISDIR(st->st_mode)) return std::unexpected(fail(Kind::RmDir, path, IoError::from_errno(ENOTDIR)));
    std::error_code ec;
    std::filesystem::remove_all(std::string(path), ec);
    if (ec) return std::unexpected(fail(Kind::RmDir, path, from_error_code(ec)));
    return {};
}

FsResult<std::uint64_t> fs_copy_file(std::string_view from, std::string_view to) {
    const auto copy_error = [&](IoError error) {
        return std::unexpected(FsIoError(Kind::CopyFile, std::string(from), std::string(to), std::move(error)));
    };
    auto c_from = c_path(from);
    auto c_to = c_path(to);
    if (!c_from) return copy_error(c_from.error());
    if (!c_to) return copy_error(c_to.error());
    File source(::open(c_from->c_str(), O_RDONLY | O_CLOEXEC));
    if (!source.is_open()) return copy_error(IoError::last_os_error());
    auto meta = source.metadata();
    if (!meta) return copy_error(meta.error());
    // Opening a directory for reading can succeed, so it is refused here, before the target is
    // created or emptied.
    if (meta->is_dir()) return copy_error(IoError::from_errno(EISDIR));
    File target(::open(c_to->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, meta->mode));
    if (!target.is_open()) return copy_error(IoError::last_os_error());
    std::uint64_t copied = 0;
    char chunk[65536];
    for (;;) {
        // If every read fills the chunk, a 150000-byte file arrives as 65536, 65536 and 18928
        // bytes; a read of zero then marks the end.
        auto n = source.read(chunk);
        if (!n) return copy_error(n.error());
        if (*n == 0) break;
        if (auto w = target.write_all(std::string_view(chunk, *n)); !w) return copy_error(w.error());
        copied += *n;
    }
    // The mode given to open is cut by the umask and ignored for an existing target, so the
    // source's mode is set explicitly.
    if (::fchmod(target.fd(), meta->mode) != 0) return copy_error(IoError::last_os_error());
    return copied;
}

FsResult<Metadata> fs_metadata(std::string_view path) {
    auto st = stat_path(path, true);
    if (!st) return std::unexpected(fail(Kind::Metadata, path, st.error()));
    return Metadata::from_stat(*st);
}

FsResult<bool> fs_is_file(std::string_view path) { return test_type(path, Kind::IsFile, false); }

FsResult<bool> fs_is_dir(std::string_view path) { return test_type(path, Kind::IsDir, true); }

FsResult<std::string> fs_current_dir() {
    std::string buffer(PATH_MAX, '\0');
    // getcwd reports ERANGE when the buffer is too small, so it is doubled (4096 becomes 8192) and
    // tried again; other errors end the loop.
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return std::unexpected(FsIoError(Kind::CurrentDir, IoError::last_os_error()));
        buffer.resize(buffer.size() * 2);
    }
    // Cuts the buffer at the terminating NUL; otherwise the padding zeros would stay part of the
    // string.
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
}

} // namespace platform::fs
