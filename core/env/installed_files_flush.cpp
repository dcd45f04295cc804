#include "core/env/installed_files_flush.hpp"

#include "core/env/held_env_dir.hpp"
#include "platform/error/io_error.hpp"
#include "platform/fs/file.hpp"
#include "platform/fs/path.hpp"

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
#include <vector>

namespace bundra::env {
namespace {

using platform::fs::File;
using platform::fs::FsIoError;

// Deeper than any copy this program makes; the same bound as a tree's removal.
constexpr int kMostFlushDepth = 256;
constexpr std::size_t kListingBytes = 32 * 1024;

enum class Durability : std::uint8_t {
    MemoryOnly,
    OrderedJournal, // committing the journal up to a later write commits the copies with it
    PerFile,
};

Durability durability_of(int dir) {
    struct statfs fs {};
    if (::fstatfs(dir, &fs) != 0) return Durability::PerFile;
    switch (static_cast<std::uint32_t>(fs.f_type)) {
    case TMPFS_MAGIC:
    case RAMFS_MAGIC: return Durability::MemoryOnly;
    case EXT4_SUPER_MAGIC:
    case XFS_SUPER_MAGIC: return Durability::OrderedJournal;
    default: return Durability::PerFile;
    }
}

bool same_device(int a, int b) {
    struct stat sa {}, sb {};
    return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev;
}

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

// Flushes one placed copy, directory by directory; reports the first failure.
class CopyFlush {
public:
    explicit CopyFlush(Durability durability) : durability_(durability) {}

    std::expected<void, FsIoError> dir(const File& dir, const std::string& path, int depth) {
        if (depth > kMostFlushDepth) return std::unexpected(flush_failure(path, ELOOP));
        if (!listing_) listing_ = std::make_unique<char[]>(kListingBytes);
        for (;;) {
            const ssize_t got = ::getdents64(dir.fd(), listing_.get(), kListingBytes);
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
                if (auto flushed = entry(dir.fd(), name, type, path, depth); !flushed) return flushed;
        }
        if (durability_ == Durability::PerFile && ::fsync(dir.fd()) != 0)
            return std::unexpected(flush_failure(path, errno));
        return {};
    }

private:
    std::expected<void, FsIoError> entry(int dir, const std::string& name, unsigned char type,
                                         const std::string& dir_path, int depth) {
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type != DT_DIR && type != DT_REG) return {}; // the copy makes neither links nor devices
        const std::string path = platform::fs::join(dir_path, name);
        const File opened(open_at(dir, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | (type == DT_DIR ? O_DIRECTORY : 0)));
        if (!opened.is_open()) {
            if (errno == ENOENT) return {};
            return std::unexpected(flush_failure(path, errno));
        }
        if (type == DT_DIR) return this->dir(opened, path, depth + 1);
        if (durability_ == Durability::PerFile ? ::fdatasync(opened.fd()) != 0
                                               : ::sync_file_range(opened.fd(), 0, 0,
                                                                   SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                                                       SYNC_FILE_RANGE_WAIT_AFTER) != 0)
            return std::unexpected(flush_failure(path, errno));
        return {};
    }

    Durability durability_;
    std::unique_ptr<char[]> listing_{};
};

// A directory copies were placed in, opened for real (a held directory may be a path descriptor,
// which flushes nothing), and how its file system is flushed.
struct PlacedIn {
    File dir;
    std::string path;
    Durability durability = Durability::PerFile;
};

// `parent` (below the environment directory): `lib` as the stage holds it, else reached beneath
// the environment directory as the placement reached it.
std::expected<PlacedIn, FsIoError> placed_in(EnvManifestStage& stage, const platform::fs::HeldDir& env_dir,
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
    PlacedIn in{File(open_at(held->fd(), ".", O_RDONLY | O_DIRECTORY)), held->path()};
    if (!in.dir.is_open()) return std::unexpected(flush_failure(in.path, errno));
    in.durability = durability_of(in.dir.fd());
    if (in.durability == Durability::OrderedJournal && !same_device(in.dir.fd(), env_dir.fd()))
        in.durability = Durability::PerFile; // the flush of `env.toml` commits another journal
    return in;
}

// Whether the copy's files need waiting for here: the copy threads waited for the files they
// wrote (`wait_for_held_files`), so a journal that commits in order needs only those copied by path.
bool walked(const PlacedIn& in, const EnvManifestStage::Placed& copy) {
    switch (in.durability) {
    case Durability::MemoryOnly: return false;
    case Durability::OrderedJournal: return copy.by_path;
    case Durability::PerFile: return true;
    }
    return true;
}

std::expected<void, FsIoError> flush_copy(const PlacedIn& in, const EnvManifestStage::Placed& copy,
                                          const std::string& path) {
    if (!walked(in, copy)) return {};
    const std::string name(platform::fs::file_name(copy.relative).value_or(""));
    const File opened(open_at(in.dir.fd(), name.c_str(), O_RDONLY | O_DIRECTORY));
    if (!opened.is_open()) {
        if (errno == ENOENT) return {}; // taken out again since
        return std::unexpected(flush_failure(path, errno));
    }
    return CopyFlush(in.durability).dir(opened, path, 0);
}

// The placement itself: the names the copies were given in the directory.
std::expected<void, FsIoError> flush_names(const PlacedIn& in) {
    if (in.durability == Durability::PerFile && ::fsync(in.dir.fd()) != 0)
        return std::unexpected(flush_failure(in.path, errno));
    return {};
}

} // namespace

std::expected<void, FsIoError> flush_installed_files(EnvManifestStage& stage) {
    const std::vector<EnvManifestStage::Placed> placed = stage.take_placed();
    if (placed.empty()) return {};
    auto env_dir = hold_env_dir(stage.env());
    if (!env_dir) return std::unexpected(std::move(env_dir.error()));
    std::optional<PlacedIn> lib; // where nearly every copy goes, opened once
    for (const EnvManifestStage::Placed& copy : placed) {
        const std::string_view parent = platform::fs::parent(copy.relative).value_or("");
        const std::string path = platform::fs::join(stage.env().root, copy.relative);
        if (parent == "lib") {
            if (!lib) {
                auto in = placed_in(stage, **env_dir, parent);
                if (!in) return std::unexpected(std::move(in.error()));
                lib.emplace(std::move(*in));
            }
            if (auto flushed = flush_copy(*lib, copy, path); !flushed) return flushed;
            continue;
        }
        auto in = placed_in(stage, **env_dir, parent);
        if (!in) return std::unexpected(std::move(in.error()));
        if (auto flushed = flush_copy(*in, copy, path); !flushed) return flushed;
        if (auto flushed = flush_names(*in); !flushed) return flushed;
    }
    if (lib) return flush_names(*lib);
    return {};
}

} // namespace bundra::env
