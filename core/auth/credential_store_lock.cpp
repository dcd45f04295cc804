/*
 * Serializes access to the credential store between processes with flock on a lock file. Taking
 * the lock creates missing directories, opens the file, then polls without blocking until the lock
 * is granted, the time runs out or an interrupt is requested. The open descriptor carries the
 * lock, so it moves into the returned CredentialStoreLock and must stay open while the protected
 * work runs. The file's content is not used.
 */
#include "core/auth/credential_store_lock.hpp"

#include "core/auth/log_targets.hpp"
#include "platform/error/io_error.hpp"
#include "platform/fs/fs_io_error.hpp"
#include "platform/interrupt/interrupt_flag.hpp"
#include "platform/log/logger.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>

namespace bundra::auth {

namespace {

using platform::fs::FsIoError;

// Takes the errno value as an argument, so callers must capture it before another call can
// overwrite it.
CredentialStoreError lock_error(FsIoError::Kind kind, std::string_view path, int code) {
    return CredentialStoreError::lock(
        platform::make_error<FsIoError>(kind, std::string(path), platform::IoError::from_errno(code)));
}

// Creates `dir` and its missing ancestors, each new one private to the user.
int create_private_dirs(const std::string& dir) {
    struct stat st {};
    // An existing path ends the recursion, whatever its type; if it is not a directory, the later
    // mkdir or open reports that. With only /a present, /a/b/c recurses up to /a, then makes /a/b
    // and /a/b/c in turn.
    if (dir.empty() || ::stat(dir.c_str(), &st) == 0) return 0;
    if (const auto slash = dir.find_last_of('/'); slash != std::string::npos && slash > 0) {
        if (const int code = create_private_dirs(dir.substr(0, slash)); code != 0) return code;
    }
    // EEXIST is success, because another process may create the same directory between the stat
    // and the mkdir.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    return 0;
}

std::string parent_of(std::string_view path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string_view::npos) return {};
    // The root keeps its slash: "/x" gives "/", while "/d/x" gives "/d". A bare file name has no
    // parent and yields empty text, so no directory is made.
    return std::string(path.substr(0, slash == 0 ? 1 : slash));
}

} // namespace

std::expected<platform::fs::File, CredentialStoreError> open_credential_lock_file(std::string_view lock_path) {
    if (const std::string parent = parent_of(lock_path); !parent.empty()) {
        if (const int code = create_private_dirs(parent); code != 0)
            return std::unexpected(lock_error(FsIoError::Kind::MkDir, parent, code));
    }
    const std::string path(lock_path);
    // O_CLOEXEC keeps the descriptor out of programs this process executes; an inherited copy
    // would share the lock and could hold it after this process closes its own.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return std::unexpected(lock_error(FsIoError::Kind::OpenFile, lock_path, errno));
    return platform::fs::File(fd);
}

std::expected<CredentialStoreLock, CredentialStoreError> lock_credential_store(const CredentialStore& store,
                                                                               LockMode mode) {
    auto file = open_credential_lock_file(store.lock_path);
    if (!file) return std::unexpected(file.error());
    // The steady clock keeps the wait unaffected by changes to the system time. The deadline is
    // tested after a failed attempt, so even a zero timeout tries once.
    const auto deadline = std::chrono::steady_clock::now() + store.lock_timeout;
    // LOCK_NB makes flock return at once; a blocking call could not honour the deadline.
    const int operation = (mode == LockMode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    for (;;) {
        if (::flock(file->fd(), operation) == 0) return CredentialStoreLock(std::move(*file), store.lock_path);
        // Saved at once, since the clock, interrupt and error-building calls below may change
        // errno.
        const int code = errno;
        if (code == EINTR) continue;
        // EWOULDBLOCK means another holder has a conflicting lock and is worth waiting for. Other
        // codes would not be cured by waiting.
        if (code != EWOULDBLOCK) return std::unexpected(lock_error(FsIoError::Kind::LockFile, store.lock_path, code));
        if (std::chrono::steady_clock::now() >= deadline)
            return std::unexpected(CredentialStoreError::lock_timeout(store.lock_path));
        // An interrupt request ends the wait as a lock error carrying EINTR, distinct from a
        // timeout. It is noticed between sleeps, so within about one poll interval.
        if (platform::interrupt::interrupt_requested())
            return std::unexpected(lock_error(FsIoError::Kind::LockFile, store.lock_path, EINTR));
        std::this_thread::sleep_for(store.lock_poll_interval);
    }
}

// Taking the lock by value ends its life with this call, so the file is closed even when the
// explicit unlock fails.
void unlock_credential_store(CredentialStoreLock lock) {
    if (::flock(lock.file().fd(), LOCK_UN) != 0) {
        const auto error = platform::IoError::last_os_error();
        platform::log::debug(log_targets::keyring_store, "failed to unlock lock file `{}`: {}", lock.path(),
                             error.to_string());
    }
}

} // namespace bundra::auth
