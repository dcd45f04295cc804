/*
 * Holds the places below the index root that an addition writes to, and writes through them. The
 * `hold_` functions resolve a relative path beneath the open root and reword a refused escape so
 * that it names the index; the writing functions take the held entry or directory instead of
 * resolving a path from the root again. `index.json` is replaced through its entry, as is
 * `versions.json`, while files of a new version are created and must not exist yet.
 */
#include "core/operations/index/index_add_targets.hpp"

#include "core/index/index_file_urls.hpp"
#include "platform/fs/atomic_write.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/link_target.hpp"
#include "platform/fs/open_beneath.hpp"
#include "platform/fs/path.hpp"

#include <array>
#include <cerrno>
#include <fcntl.h>

namespace bundra::operations {
namespace {

namespace fs = platform::fs;
using fs::FsIoError;

constexpr std::string_view kIndexScope = "the index";
constexpr std::size_t kCopyChunkBytes = 64 * 1024;

// Replaces only an escape refusal; other errors pass through unchanged, with their kind and system
// error kept.
FsIoError index_refusal_or(std::string_view path, FsIoError error) {
    if (fs::is_escape_refusal(error)) return fs::escape_refusal(path, kIndexScope);
    return error;
}

} // namespace

std::expected<fs::HeldEntry, FsIoError> hold_index_entry(const fs::HeldDir& root, std::string_view relative) {
    auto entry = root.entry_beneath(relative);
    if (!entry) return std::unexpected(index_refusal_or(fs::join(root.path(), relative), std::move(entry.error())));
    return entry;
}

std::expected<fs::HeldDir, FsIoError> hold_index_dir(const fs::HeldDir& root, std::string_view relative) {
    auto dir = root.open_dir_beneath(relative);
    if (!dir) return std::unexpected(index_refusal_or(fs::join(root.path(), relative), std::move(dir.error())));
    return dir;
}

std::expected<IndexAddTargets, FsIoError> hold_index_add_targets(std::string_view index_root,
                                                                 std::string_view project_path) {
    auto root = fs::HeldDir::open(index_root);
    if (!root) return std::unexpected(std::move(root.error()));
    const std::string index_json_path = fs::join(index_root, index::kIndexJsonName);
    // Held before the project folder may be made, so a refusal here leaves no new folder behind.
    auto index_json = hold_index_entry(*root, index::kIndexJsonName);
    if (!index_json) return std::unexpected(std::move(index_json.error()));
    const std::string versions_relative = fs::join(project_path, index::kVersionsJsonName);
    const std::string versions_json_path = fs::join(index_root, versions_relative);
    const std::string project_dir_path = fs::join(index_root, project_path);
    // A missing project folder holds no link to check: only then is it made.
    auto project_dir = root->open_dir_beneath(project_path);
    // Only `ENOENT` leads to creation; a refusal or a missing permission keeps its error. The
    // result goes into the same variable, so the check below covers both opening and making.
    if (!project_dir && project_dir.error().error().raw_os_error() == ENOENT)
        project_dir = root->make_dirs_beneath(project_path);
    if (!project_dir) return std::unexpected(index_refusal_or(project_dir_path, std::move(project_dir.error())));
    // Comes after the project folder step because this entry lies inside that folder, which may
    // have been made just now.
    auto versions_json = hold_index_entry(*root, versions_relative);
    if (!versions_json) return std::unexpected(std::move(versions_json.error()));
    return IndexAddTargets{index_json_path, std::move(*index_json), std::move(*project_dir), versions_json_path,
                           std::move(*versions_json)};
}

std::expected<void, FsIoError> write_held_index_file(const fs::HeldEntry& target, std::string_view path,
                                                     std::string_view bytes) {
    // The writer takes ownership of the directory it is given, while `target` is const and must
    // stay usable, so it gets a duplicate.
    auto dir = target.dir.duplicate();
    if (!dir) return std::unexpected(FsIoError(FsIoError::Kind::WriteFile, std::string(path), dir.error().error()));
    auto writer = fs::AtomicFileWriter::open_in(std::move(*dir), target.name, std::string(path));
    if (!writer) return std::unexpected(std::move(writer.error()));
    // Returning before `commit` leaves the target with its old content; the new bytes take its
    // place only on the last line.
    if (auto written = writer->write(bytes); !written) return written;
    return writer->commit();
}

std::expected<void, FsIoError> create_held_file(const fs::HeldDir& dir, std::string_view name,
                                                std::string_view bytes) {
    // `O_EXCL` together with `O_CREAT` fails when the name exists, even as a dangling link, so
    // nothing is overwritten or followed.
    auto file = dir.open_file(name, O_WRONLY | O_CREAT | O_EXCL);
    if (!file) return std::unexpected(std::move(file.error()));
    // A failed write leaves the new file in place, so cleaning up is up to the caller.
    if (auto written = file->write_all(bytes); !written)
        return std::unexpected(FsIoError(FsIoError::Kind::WriteFile, fs::join(dir.path(), name), written.error()));
    return {};
}

std::expected<void, FsIoError> copy_into_held_dir(std::string_view from, const fs::HeldDir& dir,
                                                  std::string_view name) {
    const std::string to = fs::join(dir.path(), name);
    // The source is opened first, so a missing archive does not leave an empty target.
    auto source = fs::fs_open_file(from);
    if (!source) return std::unexpected(std::move(source.error()));
    auto target = dir.open_file(name, O_WRONLY | O_CREAT | O_EXCL);
    if (!target) return std::unexpected(std::move(target.error()));
    std::array<char, kCopyChunkBytes> chunk{};
    for (;;) {
        auto read = source->read(chunk);
        if (!read)
            return std::unexpected(FsIoError(FsIoError::Kind::CopyFile, std::string(from), to, read.error()));
        // A read of zero bytes is the end of the file and the only successful way out; an empty
        // source gives an empty target.
        if (*read == 0) return {};
        // Writes only the bytes just read, since the rest of the buffer may hold older data. With
        // full reads, 150000 bytes go over as 65536, 65536 and 18928.
        if (auto written = target->write_all(std::string_view(chunk.data(), *read)); !written)
            return std::unexpected(FsIoError(FsIoError::Kind::CopyFile, std::string(from), to, written.error()));
    }
}

} // namespace bundra::operations
