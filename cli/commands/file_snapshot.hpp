#pragma once

#include "platform/fs/fs_io_error.hpp"

#include <expected>
#include <optional>
#include <string>

namespace bundra::cli {

// A file's bytes, or its absence, taken before a change that may have to be undone. The file is
// one of the project's own, read only where it would be written back.
struct FileSnapshot {
    std::string path;
    std::optional<std::string> bytes;
};

std::expected<FileSnapshot, platform::fs::FsIoError> take_file_snapshot(std::string path);

// Puts the bytes back (a symbolic link stays and its target gets them), or removes the file
// when there was none.
std::expected<void, platform::fs::FsIoError> restore_file_snapshot(const FileSnapshot& snapshot);

} // namespace bundra::cli
