#include "platform/fs/stage_dir.hpp"

#include "platform/fs/held_dir.hpp"
#include "platform/fs/path.hpp"
#include "platform/fs/swept_names.hpp"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform::fs {
namespace {

constexpr std::string_view kStageNameAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t kStageSuffixLength = 6;
// Names taken by other stages (or lost to a sweep) before giving up, as mkdtemp would.
constexpr int kStageNameAttempts = 100;
std::string random_stage_name(std::string_view prefix) {
    std::array<unsigned char, kStageSuffixLength> bytes{};
    if (::getrandom(bytes.data(), bytes.size(), GRND_NONBLOCK) != static_cast<ssize_t>(bytes.size())) {
        // Without the kernel's randomness, the process and a counter still spread the names; a
        // taken name only costs another attempt.
        static thread_local std::uint32_t counter = 0;
        const std::uint32_t seed = static_cast<std::uint32_t>(::getpid()) * 2654435761u + ++counter * 40503u;
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<unsigned char>(seed >> (i * 5));
    }
    std::string name(prefix);
    for (const unsigned char byte : bytes)
        name += kStageNameAlphabet[byte % kStageNameAlphabet.size()];
    return name;
}

bool is_stage_name(std::string_view name, std::string_view prefix) {
    if (name.size() != prefix.size() + kStageSuffixLength || !name.starts_with(prefix)) return false;
    return name.substr(prefix.size()).find_first_not_of(kStageNameAlphabet) == std::string_view::npos;
}

// The directory `name` in `parent` for locking: a link or anything but a directory is refused.
int open_stage(const HeldDir& parent, const std::string& name) {
    return ::openat(parent.fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

} // namespace

StageDir::StageDir(HeldDir parent, HeldDir dir, std::string name)
    : parent_(std::move(parent)), dir_(std::move(dir)), name_(std::move(name)), path_(join(parent_.path(), name_)) {}

std::expected<StageDir, FsIoError> StageDir::create(const HeldDir& parent, std::string_view prefix, mode_t mode) {
    const auto failure = [](int code) {
        return std::unexpected(FsIoError(FsIoError::Kind::MkTempDir, IoError::from_errno(code)));
    };
    auto held_parent = parent.duplicate();
    if (!held_parent) return failure(held_parent.error().error().raw_os_error().value_or(EBADF));
    for (int attempt = 0; attempt < kStageNameAttempts; ++attempt) {
        std::string name = random_stage_name(prefix);
        if (::mkdirat(parent.fd(), name.c_str(), mode) != 0) {
            if (errno == EEXIST) continue;
            return failure(errno);
        }
        const int fd = open_stage(parent, name);
        if (fd < 0) continue; // swept or replaced before it could be opened
        File stage(fd);
        // Blocks only while a sweep that found the new stage unlocked removes it; the name is
        // checked again after.
        if (::flock(fd, LOCK_EX) != 0) return failure(errno);
        if (!still_named(parent, name, fd)) continue;
        std::string path = join(parent.path(), name);
        return StageDir(std::move(*held_parent), BeneathWalk::hold(std::move(stage), std::move(path)), std::move(name));
    }
    return failure(EEXIST);
}

StageDir::StageDir(StageDir&& other) noexcept
    : parent_(std::move(other.parent_)), dir_(std::move(other.dir_)), name_(std::exchange(other.name_, {})),
      path_(std::move(other.path_)), kept_(other.kept_) {}

StageDir& StageDir::operator=(StageDir&& other) noexcept {
    if (this != &other) {
        remove();
        parent_ = std::move(other.parent_);
        dir_ = std::move(other.dir_);
        name_ = std::exchange(other.name_, {});
        path_ = std::move(other.path_);
        kept_ = other.kept_;
    }
    return *this;
}

StageDir::~StageDir() { remove(); }

std::expected<void, IoError> StageDir::publish(std::string_view final_name) {
    const std::string target(final_name);
    if (::renameat2(parent_.fd(), name_.c_str(), parent_.fd(), target.c_str(), RENAME_NOREPLACE) != 0)
        return std::unexpected(IoError::last_os_error());
    kept_ = true;
    name_ = target;
    path_ = join(parent_.path(), name_);
    return {};
}

void StageDir::remove() noexcept {
    if (name_.empty() || kept_) return;
    // Only while it still is the directory this value locked: never whatever took its name.
    if (still_named(parent_, name_, dir_.fd())) (void)parent_.remove_tree(name_);
    name_.clear();
}

void remove_abandoned_stages(const HeldDir& parent, std::string_view prefix) {
    const auto stage = [prefix](std::string_view entry) { return is_stage_name(entry, prefix); };
    for (const std::string& name : swept_names_in(parent, stage)) {
        const int fd = open_stage(parent, name);
        if (fd < 0) continue;
        const File stage(fd);
        // A stage in use is locked by its maker; the lock is held here until it is gone, so a
        // maker that opened it meanwhile sees it removed and makes another.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) continue;
        if (still_named(parent, name, fd)) (void)parent.remove_tree(name);
    }
}

} // namespace platform::fs
