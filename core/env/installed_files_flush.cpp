#include "core/env/installed_files_flush.hpp"

#include "core/env/held_env_dir.hpp"
#include "platform/error/io_error.hpp"
#include "platform/fs/file.hpp"
#include "platform/fs/path.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace bundra::env {
namespace {

using platform::fs::File;
using platform::fs::FsIoError;

// Up to this many files and directories a sync's copies are flushed one by one. Past it one flush
// of the whole file system costs less: without a journal (ext4 may run without one) each file's
// flush writes its inode and its directory on its own and empties the device's cache again.
constexpr std::size_t kMostFlushedOneByOne = 64;
// Deeper than any copy this program makes; the same bound as a tree's removal.
constexpr int kMostFlushDepth = 256;
constexpr std::size_t kListingBytes = 32 * 1024;

FsIoError flush_failure(const std::string& path, int error) {
    return FsIoError(FsIoError::Kind::WriteFile, path, platform::IoError::from_errno(error));
}

int open_at(int dir, const char* name, int flags) {
    int fd = -1;
    do
        fd = ::openat(dir, name, flags | O_NOFOLLOW | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool in_memory_only(int dir) {
    struct statfs fs {};
    if (::fstatfs(dir, &fs) != 0) return false;
    const auto type = static_cast<std::uint32_t>(fs.f_type);
    return type == TMPFS_MAGIC || type == RAMFS_MAGIC;
}

// An opened file or directory to flush, and its path for the error.
struct FlushTarget {
    File opened;
    std::string path;
    bool is_dir = false;
};

// What a sync's copies hold, gathered until more than `kMostFlushedOneByOne` are met.
class FlushTargets {
public:
    bool too_many() const { return too_many_; }
    std::vector<FlushTarget>& targets() { return targets_; }

    // `opened`, a directory, with everything below it; only a failure to list stops it.
    std::expected<void, FsIoError> gather_dir(File opened, std::string path, int depth) {
        if (depth > kMostFlushDepth) return std::unexpected(flush_failure(path, ELOOP));
        if (!listing_) listing_ = std::make_unique<char[]>(kListingBytes);
        while (!too_many_) {
            const ssize_t got = ::getdents64(opened.fd(), listing_.get(), kListingBytes);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return std::unexpected(flush_failure(path, errno));
            if (got == 0) break;
            // The names of this batch are copied out: the walk below reuses the buffer.
            std::vector<std::pair<std::string, unsigned char>> names;
            for (ssize_t at = 0; at < got;) {
                const auto* entry = reinterpret_cast<const dirent64*>(listing_.get() + at);
                at += entry->d_reclen;
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    names.emplace_back(entry->d_name, entry->d_type);
            }
            for (const auto& [name, type] : names)
                if (auto gathered = gather_entry(opened.fd(), name, type, path, depth); !gathered) return gathered;
        }
        add({std::move(opened), std::move(path), true});
        return {};
    }

    void add(FlushTarget target) {
        if (targets_.size() >= kMostFlushedOneByOne) {
            too_many_ = true;
            return;
        }
        targets_.push_back(std::move(target));
    }

private:
    std::expected<void, FsIoError> gather_entry(int dir, const std::string& name, unsigned char type,
                                                const std::string& dir_path, int depth) {
        if (too_many_) return {};
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type != DT_DIR && type != DT_REG) return {}; // the copy makes neither links nor devices
        std::string path = platform::fs::join(dir_path, name);
        File opened(open_at(dir, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | (type == DT_DIR ? O_DIRECTORY : 0)));
        if (!opened.is_open()) {
            if (errno == ENOENT) return {};
            return std::unexpected(flush_failure(path, errno));
        }
        if (type == DT_DIR) return gather_dir(std::move(opened), std::move(path), depth + 1);
        add({std::move(opened), std::move(path), false});
        return {};
    }

    std::vector<FlushTarget> targets_;
    bool too_many_ = false;
    std::unique_ptr<char[]> listing_{};
};

// The directory `parent` names below the environment directory, opened for real (a held
// directory may be a path descriptor, which flushes nothing): `lib` as the stage holds it, else
// reached beneath the environment directory as the placement reached it.
std::expected<FlushTarget, FsIoError> placement_dir(EnvManifestStage& stage, const platform::fs::HeldDir& env_dir,
                                                    std::string_view parent) {
    std::optional<platform::fs::HeldDir> beneath;
    const platform::fs::HeldDir* held = nullptr;
    if (parent == "lib") {
        auto lib = stage.held_lib();
        if (!lib) return std::unexpected(std::move(lib.error()));
        held = *lib;
    } else {
        auto reached = env_dir.open_dir_beneath(parent);
        if (!reached) return std::unexpected(std::move(reached.error()));
        held = &beneath.emplace(std::move(*reached));
    }
    FlushTarget dir{File(open_at(held->fd(), ".", O_RDONLY | O_DIRECTORY)), held->path(), true};
    if (!dir.opened.is_open()) return std::unexpected(flush_failure(dir.path, errno));
    return dir;
}

// Each copy with what it holds, the directories they were placed in (the names they were given)
// and the environment's own, as far as `kMostFlushedOneByOne` allows.
std::expected<void, FsIoError>
gather_copies(EnvManifestStage& stage, const std::vector<EnvManifestStage::Placed>& placed, FlushTargets& targets) {
    auto env_dir = hold_env_dir(stage.env());
    if (!env_dir) return std::unexpected(std::move(env_dir.error()));
    std::vector<std::string> parents;
    for (const EnvManifestStage::Placed& copy : placed) {
        std::string parent(platform::fs::parent(copy.relative).value_or(""));
        auto in = placement_dir(stage, **env_dir, parent);
        if (!in) return std::unexpected(std::move(in.error()));
        const std::string name(platform::fs::file_name(copy.relative).value_or(""));
        File opened(open_at(in->opened.fd(), name.c_str(), O_RDONLY | O_DIRECTORY));
        if (!opened.is_open()) {
            if (errno == ENOENT) continue; // taken out again since
            return std::unexpected(flush_failure(platform::fs::join(in->path, name), errno));
        }
        if (auto gathered = targets.gather_dir(std::move(opened), platform::fs::join(in->path, name), 0); !gathered)
            return gathered;
        if (targets.too_many()) return {};
        if (std::ranges::find(parents, parent) == parents.end()) {
            parents.push_back(std::move(parent));
            targets.add(std::move(*in));
        }
    }
    // The names of the environment's own folders (`lib`) and of the environment in its parent:
    // a first sync made them.
    const std::string& root = stage.env().root;
    const std::string above(platform::fs::parent(root).value_or(root));
    for (const auto& [up, path] : {std::pair<const char*, const std::string*>{".", &root}, {"..", &above}}) {
        File opened(open_at((*env_dir)->fd(), up, O_RDONLY | O_DIRECTORY));
        if (!opened.is_open()) return std::unexpected(flush_failure(*path, errno));
        targets.add(FlushTarget{std::move(opened), *path, true});
    }
    return {};
}

// A flush's result: a file system that keeps nothing to flush says so, which is no failure.
std::expected<void, FsIoError> flush_target(const FlushTarget& target) {
    const int result = target.is_dir ? ::fsync(target.opened.fd()) : ::fdatasync(target.opened.fd());
    if (result == 0 || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) return {};
    return std::unexpected(flush_failure(target.path, errno));
}

// `dir` (relative to `at`) opened for real, as `syncfs` needs, then its file system flushed.
std::expected<void, FsIoError> sync_file_system_of(int at, const char* dir, const std::string& path) {
    const File opened(open_at(at, dir, O_RDONLY | O_DIRECTORY));
    if (!opened.is_open() || ::syncfs(opened.fd()) != 0) return std::unexpected(flush_failure(path, errno));
    return {};
}

std::expected<void, FsIoError> sync_file_system_of_lib(EnvManifestStage& stage) {
    if (!stage.holds_lib()) return sync_file_system_of(AT_FDCWD, stage.env().root.c_str(), stage.env().root);
    auto lib = stage.held_lib();
    if (!lib) return std::unexpected(std::move(lib.error()));
    return sync_file_system_of((*lib)->fd(), ".", (*lib)->path());
}

} // namespace

std::expected<void, FsIoError> flush_installed_files(EnvManifestStage& stage) {
    const std::vector<EnvManifestStage::Placed> placed = stage.take_placed();
    if (placed.empty()) return {};
    FlushTargets targets;
    if (auto gathered = gather_copies(stage, placed, targets); !gathered) return gathered;
    if (targets.too_many()) return sync_file_system_of_lib(stage);
    if (!targets.targets().empty() && in_memory_only(targets.targets().back().opened.fd())) return {};
    for (const FlushTarget& target : targets.targets())
        if (auto flushed = flush_target(target); !flushed) return flushed;
    return {};
}

} // namespace bundra::env
