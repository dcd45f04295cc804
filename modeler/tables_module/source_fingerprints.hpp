#pragma once

#include "platform/crypto/sha256.hpp"

#include <compare>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quarve::tables_module {

// What a file's metadata says, following symbolic links. The modification time can be set back
// (`touch -d`, `cp -p`, `rsync -t`), so a same-size edit is told by what no user can set: the
// change time and the file's identity (a file renamed in place of another is another inode).
struct FileStamp {
    std::int64_t mtime_secs = 0;
    std::uint32_t mtime_nanos = 0;
    std::uint64_t size = 0;
    std::int64_t ctime_secs = 0;
    std::uint32_t ctime_nanos = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    bool operator==(const FileStamp&) const = default;
};

using ContentDigest = platform::crypto::Sha256Digest;
using FileStamps = std::vector<std::optional<FileStamp>>;

// Nothing when the metadata or the modification time cannot be read.
std::optional<FileStamp> file_stamp(const std::filesystem::path& path);
// One stamp per path, in order.
FileStamps file_stamps(const std::vector<std::filesystem::path>& paths);

// Orders and compares paths component by component (bytes unsigned), not as whole strings.
struct PathOrder {
    bool operator()(const std::filesystem::path& a, const std::filesystem::path& b) const;
};
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);
bool same_paths(const std::vector<std::filesystem::path>& a, const std::vector<std::filesystem::path>& b);

// Each path canonicalised (kept as given when that fails), sorted by path order, duplicates
// merged keeping the first.
std::vector<std::filesystem::path> normalize_source_paths(const std::vector<std::filesystem::path>& paths);

// Content digests of source files, re-read only when a file's stamp changed. Its lock is held
// for single map updates only, never while a file is read.
class FileDigestCache {
public:
    // SHA-256 of the file's bytes, or the unreadable marker when it has no stamp or cannot be read.
    ContentDigest file_digest(const std::filesystem::path& path);
    // The digest of the set: every file's digest, with the cache pruned to `sources`.
    ContentDigest source_set_digest(const std::vector<std::filesystem::path>& sources);

private:
    std::mutex lock_;
    std::map<std::filesystem::path, std::pair<FileStamp, ContentDigest>, PathOrder> entries_;
};

// SHA-256 of "<unreadable>", a zero byte and the path's text.
ContentDigest unreadable_marker_digest(const std::filesystem::path& path);

} // namespace quarve::tables_module
