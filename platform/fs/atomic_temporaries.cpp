#include "platform/fs/atomic_temporaries.hpp"

#include "platform/fs/descriptor_path.hpp"
#include "platform/fs/swept_names.hpp"
#include "platform/fs/unnamed_file.hpp"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::fs {
namespace {

constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t kSuffixLength = 6;

std::string temp_prefix(std::string_view name) {
    std::string prefix = ".";
    prefix.append(name).append(".tmp");
    return prefix;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

} // namespace

std::string atomic_temp_name(std::string_view name) {
    thread_local std::mt19937_64 engine{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
    std::string temp = temp_prefix(name);
    for (std::size_t i = 0; i < kSuffixLength; ++i)
        temp += kAlphabet[pick(engine)];
    return temp;
}

bool is_atomic_temp_name(std::string_view candidate, std::string_view name) {
    const std::string prefix = temp_prefix(name);
    if (candidate.size() != prefix.size() + kSuffixLength || !candidate.starts_with(prefix)) return false;
    return candidate.substr(prefix.size()).find_first_not_of(kAlphabet) == std::string_view::npos;
}

std::optional<LockedTemporary> make_locked_temporary(const HeldDir& dir, const std::string& temp) {
    auto file = open_unnamed_file(dir.fd(), ".", O_WRONLY);
    if (!file) return std::nullopt;
    const std::string unnamed = descriptor_path(file->fd());
    File lock(::open(unnamed.c_str(), O_RDONLY | O_CLOEXEC));
    if (!lock.is_open()) return std::nullopt;
    while (::flock(lock.fd(), LOCK_EX) != 0 && errno == EINTR) {
    }
    if (!name_unnamed_file(file->fd(), dir.fd(), temp.c_str())) return std::nullopt;
    return LockedTemporary{std::move(*file), std::move(lock)};
}

std::optional<File> lock_atomic_temp(const HeldDir& dir, const std::string& temp, const File& file) {
    // A read-only descriptor of its own: closing it once the temporary has become the target
    // reports no write of the target.
    File lock(::openat(dir.fd(), temp.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!lock.is_open()) {
        if (errno == ENOENT) return std::nullopt;
        return File(); // unreadable to its maker: it goes unlocked
    }
    // Blocks only while a sweep that found the new file unlocked removes it; the name is checked
    // again after. Where the file system takes no lock, the temporary goes unlocked.
    int locked;
    while ((locked = ::flock(lock.fd(), LOCK_EX)) != 0 && errno == EINTR) {
    }
    struct stat written {};
    struct stat held {};
    const bool same = ::fstat(file.fd(), &written) == 0 && ::fstat(lock.fd(), &held) == 0 && same_file(written, held);
    if (!same || (locked == 0 && !still_named(dir, temp, lock.fd()))) return std::nullopt;
    return lock;
}

void remove_abandoned_temporaries(const HeldDir& dir, std::string_view name) {
    const auto temporary = [name](std::string_view entry) { return is_atomic_temp_name(entry, name); };
    for (const std::string& temp : swept_names_in(dir, temporary)) {
        const int fd = ::openat(dir.fd(), temp.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        const File file(fd);
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // A temporary in use is locked by its writer; the lock is held here until it is gone, so
        // a writer that made it meanwhile sees it removed and makes another.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) continue;
        if (still_named(dir, temp, fd)) (void)::unlinkat(dir.fd(), temp.c_str(), 0);
    }
}

} // namespace platform::fs
