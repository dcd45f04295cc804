/*
 * Captures one file's content and later undoes a change to it, treating a missing file as a valid
 * state both ways.
 */
#include "cli/commands/file_snapshot.hpp"

#include "core/project/project_file_reader.hpp"
#include "core/project/project_file_writer.hpp"
#include "platform/fs/fs_ops.hpp"

namespace bundra::cli {

std::expected<FileSnapshot, platform::fs::FsIoError> take_file_snapshot(std::string path) {
    auto bytes = project::read_project_file_text(path);
    if (bytes) return FileSnapshot{std::move(path), std::move(*bytes)};
    if (bytes.error().error().kind() == platform::ErrorKind::NotFound) return FileSnapshot{std::move(path), {}};
    return std::unexpected(std::move(bytes.error()));
}

std::expected<void, platform::fs::FsIoError> restore_file_snapshot(const FileSnapshot& snapshot) {
    // An empty file has `bytes` set to an empty string, so it is rewritten as empty and not
    // removed.
    if (snapshot.bytes) return project::replace_file_content(snapshot.path, *snapshot.bytes);
    auto removed = platform::fs::fs_remove_file(snapshot.path);
    // A file already gone is the state wanted, so NotFound counts as success.
    if (!removed && removed.error().error().kind() != platform::ErrorKind::NotFound) return removed;
    return {};
}

} // namespace bundra::cli
