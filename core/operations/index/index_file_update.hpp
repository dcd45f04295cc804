#pragma once

#include "core/index/index_files.hpp"
#include "platform/fs/fs_io_error.hpp"
#include "platform/json/json_error.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <variant>

namespace bundra::operations {

// An index file read for an update: where it is written back, and what it held.
template <class T>
struct IndexFileForUpdate {
    std::string path;
    T content;
};

// Why an index file could not be read for an update.
struct IndexFileReadError {
    // The file does not exist; the error of opening it.
    struct Missing {
        platform::fs::FsIoError error;
    };
    // Opening (`OpenFile`) or reading (`ReadFile`) failed otherwise.
    struct Io {
        platform::fs::FsIoError error;
    };
    struct Invalid {
        std::string path;
        platform::json::Error error;
    };
    std::variant<Missing, Io, Invalid> variant;
};

// `index.json`: a missing file is `Missing`; an empty one is an index without projects.
std::expected<IndexFileForUpdate<index::IndexJson>, IndexFileReadError>
open_index_json_for_update(std::string_view path);

// A project's `versions.json`: a missing or empty file is a project without versions. A missing
// file is not created here: an empty file would break index clients that fetch it, so it only
// appears when the whole list is written.
std::expected<IndexFileForUpdate<index::VersionsJson>, IndexFileReadError>
open_versions_json_for_update(std::string_view path);

// Replaces the whole file with `bytes` atomically, so a failed write leaves the old content.
// A failure is `WriteFile` with the path.
std::expected<void, platform::fs::FsIoError> overwrite_open_file(std::string_view path, std::string_view bytes);

} // namespace bundra::operations
