/*
 * Walks a copied tree through open descriptors, collects its files and directories as flush
 * targets, and flushes them in groups when a limit on held ones applies. `gather_dir` and
 * `gather_entry` call each other down the tree, and both end in `add`, which counts targets and
 * decides when to flush. Once the count would pass the bound, `too_many_` is set and the walk
 * unwinds without an error, so the caller has to check it. Targets still held at the end are left
 * to the caller.
 */
#include "core/env/copy_flush_targets.hpp"

#include "platform/error/io_error.hpp"
#include "platform/fs/dir_batch.hpp"
#include "platform/fs/path.hpp"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string_view>
#include <utility>

namespace bundra::env {
namespace {

using platform::fs::File;
using platform::fs::FsIoError;

// Deeper than any copy this program makes; the same bound as a tree's removal.
constexpr int kMostFlushDepth = 256;
constexpr std::size_t kListingBytes = 32 * 1024;

} // namespace

FsIoError flush_failure(const std::string& path, int error) {
    return FsIoError(FsIoError::Kind::WriteFile, path, platform::IoError::from_errno(error));
}

int open_no_follow(int dir, const char* name, int flags) {
    int fd = -1;
    do
        fd = ::openat(dir, name, flags | O_NOFOLLOW | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

std::expected<void, FsIoError> CopyFlushTargets::gather_dir(File opened, std::string path, int depth) {
    // Each level keeps its directory open and uses stack, so the depth is bounded; one level past
    // the bound is reported as `ELOOP`.
    if (depth > kMostFlushDepth) return std::unexpected(flush_failure(path, ELOOP));
    if (!listing_) listing_ = std::make_unique<char[]>(kListingBytes);
    while (!too_many_) {
        const auto got = platform::fs::read_dir_batch(opened.fd(), {listing_.get(), kListingBytes});
        if (!got && got.error() == ENOENT) return {}; // removed since it was opened
        if (!got) return std::unexpected(flush_failure(path, got.error()));
        if (*got == 0) break;
        // The names of this batch are copied out: the walk below reuses the buffer.
        std::vector<std::pair<std::string, unsigned char>> names;
        platform::fs::visit_dir_batch({listing_.get(), *got}, [&](std::string_view name, unsigned char type) {
            names.emplace_back(name, type);
        });
        for (const auto& [name, type] : names)
            if (auto gathered = gather_entry(opened.fd(), name, type, path, depth); !gathered) return gathered;
    }
    // Added after its entries, so a directory comes behind everything gathered below it.
    return add({std::move(opened), std::move(path), true});
}

std::expected<void, FsIoError> CopyFlushTargets::add(FlushTarget target) {
    // With `most_` 3 and `held_most_` 2, the second target triggers a flush of two, the third is
    // held, and a fourth is dropped and sets `too_many_`.
    if (gathered_ >= most_) {
        too_many_ = true;
        return {};
    }
    ++gathered_;
    targets_.push_back(std::move(target));
    // The last one the bound allows is held until the gathering tells whether the whole file
    // system is flushed instead.
    if (targets_.size() < held_most_ || gathered_ >= most_) return {};
    return flush_held();
}

std::expected<void, FsIoError> CopyFlushTargets::flush_held() {
    for (const FlushTarget& target : targets_)
        if (auto flushed = flush_target(target); !flushed) return flushed;
    // Clearing closes the descriptors. `gathered_` keeps its value, since the bound covers the
    // whole gathering and not one group.
    targets_.clear();
    return {};
}

std::expected<void, FsIoError> flush_target(const FlushTarget& target) {
    const int result = target.is_dir ? ::fsync(target.opened.fd()) : ::fdatasync(target.opened.fd());
    // These codes mean that the file system or the object does not support flushing.
    if (result == 0 || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) return {};
    return std::unexpected(flush_failure(target.path, errno));
}

std::expected<void, FsIoError> CopyFlushTargets::gather_entry(int dir, const std::string& name, unsigned char type,
                                                              const std::string& dir_path, int depth) {
    if (too_many_) return {};
    // Some file systems leave the type out of the listing, so it is asked for here; an entry that
    // cannot be examined is skipped.
    if (type == DT_UNKNOWN) {
        struct stat st {};
        if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    if (type != DT_DIR && type != DT_REG) return {}; // the copy makes neither links nor devices
    std::string path = platform::fs::join(dir_path, name);
    // The entry may have been replaced since it was listed: `O_NONBLOCK` keeps the open from
    // waiting on a FIFO, and `O_DIRECTORY` rejects anything that is no longer a directory.
    File opened(open_no_follow(dir, name.c_str(),
                               O_RDONLY | O_NONBLOCK | O_NOCTTY | (type == DT_DIR ? O_DIRECTORY : 0)));
    if (!opened.is_open()) {
        if (errno == ENOENT) return {};
        return std::unexpected(flush_failure(path, errno));
    }
    if (type == DT_DIR) return gather_dir(std::move(opened), std::move(path), depth + 1);
    return add({std::move(opened), std::move(path), false});
}

} // namespace bundra::env
