#include "core/env/installed_files_flush.hpp"

#include "core/env/copy_flush_targets.hpp"
#include "core/env/held_env_dir.hpp"
#include "core/env/sync_open_files.hpp"
#include "platform/error/io_error.hpp"
#include "platform/fs/file.hpp"
#include "platform/fs/path.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <linux/magic.h>
#include <optional>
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

bool in_memory_only(int dir) {
    struct statfs fs {};
    if (::fstatfs(dir, &fs) != 0) return false;
    const auto type = static_cast<std::uint32_t>(fs.f_type);
    return type == TMPFS_MAGIC || type == RAMFS_MAGIC;
}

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
    FlushTarget dir{File(open_no_follow(held->fd(), ".", O_RDONLY | O_DIRECTORY)), held->path(), true};
    if (!dir.opened.is_open()) return std::unexpected(flush_failure(dir.path, errno));
    return dir;
}

// Each copy with what it holds, the directories they were placed in (the names they were given)
// and the environment's own, as far as `kMostFlushedOneByOne` allows.
std::expected<void, FsIoError>
gather_copies(EnvManifestStage& stage, const std::vector<EnvManifestStage::Placed>& placed, CopyFlushTargets& targets) {
    auto env_dir = hold_env_dir(stage.env());
    if (!env_dir) return std::unexpected(std::move(env_dir.error()));
    std::vector<std::string> parents;
    for (const EnvManifestStage::Placed& copy : placed) {
        std::string parent(platform::fs::parent(copy.relative).value_or(""));
        auto in = placement_dir(stage, **env_dir, parent);
        if (!in) return std::unexpected(std::move(in.error()));
        const std::string name(platform::fs::file_name(copy.relative).value_or(""));
        File opened(open_no_follow(in->opened.fd(), name.c_str(), O_RDONLY | O_DIRECTORY));
        if (!opened.is_open()) {
            if (errno == ENOENT) continue; // taken out again since
            return std::unexpected(flush_failure(platform::fs::join(in->path, name), errno));
        }
        if (auto gathered = targets.gather_dir(std::move(opened), platform::fs::join(in->path, name), 0); !gathered)
            return gathered;
        if (targets.too_many()) return {};
        if (std::ranges::find(parents, parent) == parents.end()) {
            parents.push_back(std::move(parent));
            if (auto added = targets.add(std::move(*in)); !added) return added;
        }
    }
    // The names of the environment's own folders (`lib`) and of the environment in its parent:
    // a first sync made them.
    const std::string& root = stage.env().root;
    const std::string above(platform::fs::parent(root).value_or(root));
    for (const auto& [up, path] : {std::pair<const char*, const std::string*>{".", &root}, {"..", &above}}) {
        File opened(open_no_follow((*env_dir)->fd(), up, O_RDONLY | O_DIRECTORY));
        if (!opened.is_open()) return std::unexpected(flush_failure(*path, errno));
        if (auto added = targets.add(FlushTarget{std::move(opened), *path, true}); !added) return added;
    }
    return {};
}

// `dir` (relative to `at`) opened for real, as `syncfs` needs, then its file system flushed.
std::expected<void, FsIoError> sync_file_system_of(int at, const char* dir, const std::string& path) {
    const File opened(open_no_follow(at, dir, O_RDONLY | O_DIRECTORY));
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
    auto env_dir = hold_env_dir(stage.env());
    if (!env_dir) return std::unexpected(std::move(env_dir.error()));
    if (in_memory_only((*env_dir)->fd())) return {};
    // Those gathered stay open until flushed: under a low limit of open files, fewer at a time.
    CopyFlushTargets targets(kMostFlushedOneByOne, sync_width(kMostFlushedOneByOne));
    if (auto gathered = gather_copies(stage, placed, targets); !gathered) return gathered;
    if (targets.too_many()) return sync_file_system_of_lib(stage);
    return targets.flush_held();
}

} // namespace bundra::env
