/*
 * Tells whether source files have changed, cheaply by metadata and reliably by content. Paths are
 * first brought to one sorted, duplicate-free form, which the set digest needs for its pruning
 * search. A file's digest is then cached beside the stamp it had before reading, so an unchanged
 * stamp saves the read. The set digest combines paths and file digests into one value that changes
 * when a file is edited, added, removed or renamed.
 */
#include "modeler/tables_module/source_fingerprints.hpp"

#include "platform/fs/path.hpp"
#include "platform/text/utf8.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <sys/stat.h>

namespace quarve::tables_module {
namespace {

// The path's bytes as UTF-8, every invalid sequence replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path) { return platform::text::to_utf8_lossy(path.native()); }

std::optional<ContentDigest> read_digest(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    platform::crypto::Sha256 hash;
    std::array<char, 65536> buffer{};
    // The last read usually comes up short and ends the loop, so the byte count comes from gcount.
    // A file of 70000 bytes is hashed as 65536 and then 4464 bytes.
    while (file) {
        file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        hash.update(std::string_view(buffer.data(), static_cast<std::size_t>(file.gcount())));
    }
    // Reaching the end also sets the fail bit; only the bad bit marks a real read error, whose
    // partial hash is thrown away.
    if (file.bad()) return std::nullopt;
    return hash.finish();
}

} // namespace

std::optional<FileStamp> file_stamp(const std::filesystem::path& path) {
    struct stat status{};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return FileStamp{.mtime_secs = static_cast<std::int64_t>(status.st_mtim.tv_sec),
                     .mtime_nanos = static_cast<std::uint32_t>(status.st_mtim.tv_nsec),
                     .size = static_cast<std::uint64_t>(status.st_size),
                     .ctime_secs = static_cast<std::int64_t>(status.st_ctim.tv_sec),
                     .ctime_nanos = static_cast<std::uint32_t>(status.st_ctim.tv_nsec),
                     .device = static_cast<std::uint64_t>(status.st_dev),
                     .inode = static_cast<std::uint64_t>(status.st_ino)};
}

FileStamps file_stamps(const std::vector<std::filesystem::path>& paths) {
    FileStamps stamps;
    stamps.reserve(paths.size());
    // A file without a stamp keeps an empty slot, so stamps stay aligned with the paths. Two empty
    // slots compare equal.
    for (const std::filesystem::path& path : paths) stamps.push_back(file_stamp(path));
    return stamps;
}

bool PathOrder::operator()(const std::filesystem::path& a, const std::filesystem::path& b) const {
    return platform::fs::compare_paths(a.native(), b.native()) == std::strong_ordering::less;
}

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
    return platform::fs::paths_equal(a.native(), b.native());
}

bool same_paths(const std::vector<std::filesystem::path>& a, const std::vector<std::filesystem::path>& b) {
    // Order and length both count: the same files in another order are not equal, so callers
    // compare normalised lists.
    return std::ranges::equal(a, b, same_path);
}

std::vector<std::filesystem::path> normalize_source_paths(const std::vector<std::filesystem::path>& paths) {
    std::vector<std::filesystem::path> normalized;
    normalized.reserve(paths.size());
    for (const std::filesystem::path& path : paths) {
        std::error_code error;
        std::filesystem::path canonical = std::filesystem::canonical(path, error);
        normalized.push_back(error ? path : std::move(canonical));
    }
    // Sorting brings equal paths together, which `unique` needs since it merges only neighbours:
    // b, a, b becomes a, b, b and then a, b.
    std::ranges::stable_sort(normalized, PathOrder());
    auto duplicates = std::ranges::unique(normalized, same_path);
    normalized.erase(duplicates.begin(), duplicates.end());
    return normalized;
}

ContentDigest unreadable_marker_digest(const std::filesystem::path& path) {
    platform::crypto::Sha256 hash;
    // The explicit length of 13 covers the 12 visible characters and the zero byte, at which a
    // plain C string would stop. The path that follows gives different unreadable files different
    // markers.
    hash.update(std::string_view("<unreadable>\0", 13));
    hash.update(path_text(path));
    return hash.finish();
}

ContentDigest FileDigestCache::file_digest(const std::filesystem::path& path) {
    // The stamp is taken before the read. If the file is changed in between, the new content is
    // stored under the old stamp, and the next call sees a different stamp and reads again.
    std::optional<FileStamp> stamp = file_stamp(path);
    if (!stamp) return unreadable_marker_digest(path);
    {
        std::lock_guard guard(lock_);
        auto found = entries_.find(path);
        if (found != entries_.end() && found->second.first == *stamp) return found->second.second;
    }
    ContentDigest digest = read_digest(path).value_or(unreadable_marker_digest(path));
    std::lock_guard guard(lock_);
    // Replaces the entry of an older stamp. Two threads that both missed may each read the file;
    // the later store stays.
    entries_.insert_or_assign(path, std::pair{*stamp, digest});
    return digest;
}

ContentDigest FileDigestCache::source_set_digest(const std::vector<std::filesystem::path>& sources) {
    std::vector<std::pair<std::filesystem::path, ContentDigest>> pairs;
    pairs.reserve(sources.size());
    for (const std::filesystem::path& path : sources) pairs.emplace_back(path, file_digest(path));
    {
        std::lock_guard guard(lock_);
        // Drops entries of files outside the set, so the cache does not grow as the source list
        // changes. The binary search requires `sources` to be sorted by `PathOrder`.
        std::erase_if(entries_, [&](const auto& entry) {
            return !std::ranges::binary_search(sources, entry.first, PathOrder());
        });
    }
    std::ranges::stable_sort(pairs, PathOrder(), &std::pair<std::filesystem::path, ContentDigest>::first);
    platform::crypto::Sha256 hash;
    for (const auto& [path, digest] : pairs) {
        hash.update(path_text(path));
        // The zero byte cannot occur in a path, so it marks where the path ends and the digest of
        // fixed length begins.
        hash.update(std::string_view("\0", 1));
        hash.update(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
    }
    return hash.finish();
}

} // namespace quarve::tables_module
