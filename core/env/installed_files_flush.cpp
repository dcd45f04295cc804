#include "core/env/installed_files_flush.hpp"

#include "core/env/held_env_dir.hpp"
#include "platform/error/io_error.hpp"
#include "platform/fs/file.hpp"
#include "platform/fs/path.hpp"
#include "platform/fs/unwritten_data.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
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
// of the whole file system costs less, unless other processes left much unwritten: without a
// journal (ext4 may run without one) each file's flush writes its inode and its directory on its
// own and empties the device's cache again.
constexpr std::size_t kMostFlushedOneByOne = 64;
// The most of what other processes wrote that a flush of the whole file system may wait for.
constexpr std::uint64_t kMostUnwrittenToWaitFor = 64ull << 20;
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

// A flush's result: a file system that keeps nothing to flush says so, which is no failure.
std::expected<void, FsIoError> flush_target(const FlushTarget& target) {
    const int result = target.is_dir ? ::fsync(target.opened.fd()) : ::fdatasync(target.opened.fd());
    if (result == 0 || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) return {};
    return std::unexpected(flush_failure(target.path, errno));
}

// Takes each target met; answers whether to go on.
using FlushVisit = std::function<std::expected<bool, FsIoError>(FlushTarget)>;

// Hands `visit` each file of a copy and each directory after what it holds, until it says stop.
class CopyWalk {
public:
    explicit CopyWalk(const FlushVisit& visit) : visit_(visit) {}

    std::expected<bool, FsIoError> dir(File opened, std::string path, int depth) {
        if (depth > kMostFlushDepth) return std::unexpected(flush_failure(path, ELOOP));
        if (!listing_) listing_ = std::make_unique<char[]>(kListingBytes);
        for (;;) {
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
            for (const auto& [name, type] : names) {
                auto going_on = entry(opened.fd(), name, type, path, depth);
                if (!going_on || !*going_on) return going_on;
            }
        }
        return visit_(FlushTarget{std::move(opened), std::move(path), true});
    }

private:
    std::expected<bool, FsIoError> entry(int dir, const std::string& name, unsigned char type,
                                         const std::string& dir_path, int depth) {
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return true;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type != DT_DIR && type != DT_REG) return true; // the copy makes neither links nor devices
        std::string path = platform::fs::join(dir_path, name);
        File opened(open_at(dir, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | (type == DT_DIR ? O_DIRECTORY : 0)));
        if (!opened.is_open()) {
            if (errno == ENOENT) return true;
            return std::unexpected(flush_failure(path, errno));
        }
        if (type == DT_DIR) return this->dir(std::move(opened), std::move(path), depth + 1);
        return visit_(FlushTarget{std::move(opened), std::move(path), false});
    }

    const FlushVisit& visit_;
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

// Hands `visit` what each copy holds, the directories they were placed in (the names they were
// given) and the environment's own (`lib`, and the environment in its parent: a first sync made
// them); answers whether `visit` went to the end.
std::expected<bool, FsIoError> walk_copies(EnvManifestStage& stage, const std::vector<EnvManifestStage::Placed>& placed,
                                           const FlushVisit& visit) {
    auto env_dir = hold_env_dir(stage.env());
    if (!env_dir) return std::unexpected(std::move(env_dir.error()));
    std::vector<std::string> parents;
    for (const EnvManifestStage::Placed& copy : placed) {
        std::string parent(platform::fs::parent(copy.relative).value_or(""));
        auto in = placement_dir(stage, **env_dir, parent);
        if (!in) return std::unexpected(std::move(in.error()));
        const std::string name(platform::fs::file_name(copy.relative).value_or(""));
        File opened(open_at(in->opened.fd(), name.c_str(), O_RDONLY | O_DIRECTORY));
        if (!opened.is_open() && errno != ENOENT) // ENOENT: taken out again since
            return std::unexpected(flush_failure(platform::fs::join(in->path, name), errno));
        if (opened.is_open()) {
            auto going_on = CopyWalk(visit).dir(std::move(opened), platform::fs::join(in->path, name), 0);
            if (!going_on || !*going_on) return going_on;
        }
        if (std::ranges::find(parents, parent) != parents.end()) continue;
        parents.push_back(std::move(parent));
        auto going_on = visit(std::move(*in));
        if (!going_on || !*going_on) return going_on;
    }
    const std::string& root = stage.env().root;
    const std::string above(platform::fs::parent(root).value_or(root));
    for (const auto& [up, path] : {std::pair<const char*, const std::string*>{".", &root}, {"..", &above}}) {
        File opened(open_at((*env_dir)->fd(), up, O_RDONLY | O_DIRECTORY));
        if (!opened.is_open()) return std::unexpected(flush_failure(*path, errno));
        auto going_on = visit(FlushTarget{std::move(opened), *path, true});
        if (!going_on || !*going_on) return going_on;
    }
    return true;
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

// Whether a flush of the whole file system would wait for little of what other processes wrote.
bool little_else_unwritten() {
    const auto unwritten = platform::fs::system_unwritten_bytes();
    return unwritten && *unwritten <= kMostUnwrittenToWaitFor;
}

} // namespace

std::expected<void, FsIoError> flush_installed_files(EnvManifestStage& stage) {
    const std::vector<EnvManifestStage::Placed> placed = stage.take_placed();
    if (placed.empty()) return {};
    std::vector<FlushTarget> few;
    bool memory_only = false;
    const FlushVisit gather = [&](FlushTarget target) -> std::expected<bool, FsIoError> {
        if (few.empty() && in_memory_only(target.opened.fd())) memory_only = true;
        if (memory_only || few.size() == kMostFlushedOneByOne) return false;
        few.push_back(std::move(target));
        return true;
    };
    auto all_gathered = walk_copies(stage, placed, gather);
    if (!all_gathered) return std::unexpected(std::move(all_gathered.error()));
    if (memory_only) return {};
    if (*all_gathered) {
        for (const FlushTarget& target : few)
            if (auto flushed = flush_target(target); !flushed) return flushed;
        return {};
    }
    few.clear();
    if (little_else_unwritten()) return sync_file_system_of_lib(stage);
    const FlushVisit flush = [](FlushTarget target) -> std::expected<bool, FsIoError> {
        if (auto flushed = flush_target(target); !flushed) return std::unexpected(std::move(flushed.error()));
        return true;
    };
    auto flushed = walk_copies(stage, placed, flush);
    if (!flushed) return std::unexpected(std::move(flushed.error()));
    return {};
}

} // namespace bundra::env
