/*
 * Walks from a held directory descriptor down a list of names, one openat per name, so each step
 * starts from the directory already open and not from a path resolved afresh. The path string
 * grows alongside only for failure reports.
 */
#include "core/env/env_entry_descent.hpp"

#include "platform/fs/path.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bundra::env {

std::expected<platform::fs::File, EnvEntryDescentFailure> descend_env_entry_path(const platform::fs::HeldDir& env_dir,
                                                                                 std::span<const std::string> names) {
    std::string path = env_dir.path();
    // A duplicate gives the result a descriptor apart from the one env_dir holds; with no names it
    // is what the caller gets.
    platform::fs::File dir(::fcntl(env_dir.fd(), F_DUPFD_CLOEXEC, 0));
    if (!dir.is_open()) return std::unexpected(EnvEntryDescentFailure{platform::IoError::last_os_error(), path});
    for (const std::string& name : names) {
        path = platform::fs::join(path, name);
        const int child = ::openat(dir.fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) {
            // Taken before fstatat, which may overwrite errno.
            const platform::IoError error = platform::IoError::last_os_error();
            struct stat st {};
            // With O_DIRECTORY and O_NOFOLLOW a link can fail with the same error as a plain file,
            // so the name itself is examined to tell them apart.
            const bool link = ::fstatat(dir.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
            return std::unexpected(EnvEntryDescentFailure{error, path, link});
        }
        dir = platform::fs::File(child);
    }
    return dir;
}

} // namespace bundra::env
