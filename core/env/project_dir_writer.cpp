/*
 * Makes files below one directory through a descriptor of it. `prepare` checks the path, opens the
 * directory on first use and makes the missing parents; after that a file is either opened by name
 * with `open_prepared`, or made with `open_unnamed` and linked in with `name_unnamed`. Those three
 * only read `held_`, so a `prepare` on the same writer must have succeeded before them. `prepare`
 * itself changes `held_` and `made_` without a lock and belongs to one thread at a time.
 */
#include "core/env/project_dir_writer.hpp"

#include "core/model/local_src_absolute_path.hpp"
#include "platform/fs/fs_io_error.hpp"
#include "platform/fs/path.hpp"
#include "platform/fs/unnamed_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

namespace bundra::env {
namespace {

using platform::IoError;
using platform::fs::FsIoError;

// Takes the reason from `errno`, so it has to be called right after the system call that failed.
project::ProjectError fs_failure(FsIoError::Kind kind, std::string path) {
    return project::ProjectError(project::ProjectError::Io{FsIoError(kind, std::move(path), IoError::last_os_error())});
}

} // namespace

std::expected<void, project::ProjectError> ProjectDirWriter::make_parents(std::string_view relative,
                                                                          const std::string& host_path) {
    const std::size_t last_slash = relative.rfind('/');
    if (last_slash == std::string_view::npos) return {};
    // Each ancestor in turn, from the top; one already made costs a look-up only.
    for (std::size_t end = relative.find('/'); end != std::string_view::npos && end <= last_slash;
         end = relative.find('/', end + 1)) {
        // For `a/b/c.txt` this gives `a`, then `a/b`; the last name is the file's and is left out.
        std::string dir(relative.substr(0, end));
        if (made_.contains(dir)) continue;
        // A directory may be there from before this writer, so `EEXIST` counts as made. The mode
        // is narrowed by the process's umask.
        if (::mkdirat(held_.fd(), dir.c_str(), 0777) != 0 && errno != EEXIST)
            return std::unexpected(
                fs_failure(FsIoError::Kind::MkDir, std::string(platform::fs::parent(host_path).value_or(""))));
        made_.insert(std::move(dir));
    }
    return {};
}

std::expected<ProjectDirWriter::Prepared, project::ProjectError> ProjectDirWriter::prepare(std::string_view path) {
    // Relative to the directory by the lexical rule of a source directory, so it stays below it.
    auto relative = model::local_src_absolute_path("", path);
    if (!relative) return std::unexpected(project::ProjectError(project::ProjectError::Path{std::move(relative.error())}));
    std::string absolute = platform::fs::join(dir_, *relative);
    // Opened here rather than in the constructor, which could not return a failure; the directory
    // must exist by the first call.
    if (!held_.is_open()) {
        const int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return std::unexpected(fs_failure(FsIoError::Kind::CreateFile, absolute));
        held_ = platform::fs::File(fd);
    }
    if (auto made = make_parents(*relative, absolute); !made) return std::unexpected(std::move(made.error()));
    return Prepared{std::move(*relative), std::move(absolute)};
}

std::expected<platform::fs::File, project::ProjectError> ProjectDirWriter::open_prepared(const Prepared& file) const {
    int fd;
    do {
        // A signal can interrupt the open, which is then tried again instead of being reported.
        fd = ::openat(held_.fd(), file.relative.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::unexpected(fs_failure(FsIoError::Kind::CreateFile, file.host_path));
    return platform::fs::File(fd);
}

std::optional<platform::fs::File> ProjectDirWriter::open_unnamed(const Prepared& file) const {
    const std::string dir(platform::fs::parent(file.relative).value_or(""));
    // A file directly below the directory has no parent part; `.` then names the held directory
    // itself.
    return platform::fs::open_unnamed_file(held_.fd(), dir.empty() ? "." : dir.c_str(), O_WRONLY | O_NOFOLLOW);
}

bool ProjectDirWriter::name_unnamed(const platform::fs::File& unnamed, const Prepared& file) const {
    return platform::fs::name_unnamed_file(unnamed.fd(), held_.fd(), file.relative.c_str());
}

std::expected<std::pair<platform::fs::File, std::string>, project::ProjectError>
ProjectDirWriter::create(std::string_view path) {
    auto prepared = prepare(path);
    if (!prepared) return std::unexpected(std::move(prepared.error()));
    auto file = open_prepared(*prepared);
    if (!file) return std::unexpected(std::move(file.error()));
    // The host path is moved out only now, because `open_prepared` needs it for its failure
    // message.
    return std::pair(std::move(*file), std::move(prepared->host_path));
}

} // namespace bundra::env
