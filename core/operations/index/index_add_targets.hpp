#pragma once

#include "platform/fs/fs_io_error.hpp"
#include "platform/fs/held_dir.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace bundra::operations {

// The places one `index add` writes, each resolved beneath the index root and held before
// anything is created, so a link in the index can neither lead a write out of it nor leave half
// an addition behind once refused. Links inside the index are followed.
struct IndexAddTargets {
    std::string index_json_path;
    platform::fs::HeldEntry index_json;
    platform::fs::HeldDir project_dir; // made when missing
    std::string versions_json_path;
    platform::fs::HeldEntry versions_json;
};

// `project_path` is the project's folder below `index_root`. A path that leaves the index is
// refused naming the index; other failures as the file system reports them.
std::expected<IndexAddTargets, platform::fs::FsIoError> hold_index_add_targets(std::string_view index_root,
                                                                               std::string_view project_path);

// The entry `relative` beneath the held index root, for writing; a path that leaves the index is
// refused naming the index (as `join(root.path(), relative)`).
std::expected<platform::fs::HeldEntry, platform::fs::FsIoError> hold_index_entry(const platform::fs::HeldDir& root,
                                                                               std::string_view relative);

// The existing directory `relative` beneath the held index root, refused as above.
std::expected<platform::fs::HeldDir, platform::fs::FsIoError> hold_index_dir(const platform::fs::HeldDir& root,
                                                                           std::string_view relative);

// Replaces the held file with `bytes` atomically; failures are `WriteFile` naming `path`.
std::expected<void, platform::fs::FsIoError> write_held_index_file(const platform::fs::HeldEntry& target,
                                                                   std::string_view path, std::string_view bytes);

// A new file `name` in `dir` with `bytes`, refused when anything has that name already.
std::expected<void, platform::fs::FsIoError> create_held_file(const platform::fs::HeldDir& dir, std::string_view name,
                                                              std::string_view bytes);

// A new file `name` in `dir` with the content of the file at `from`, streamed.
std::expected<void, platform::fs::FsIoError> copy_into_held_dir(std::string_view from,
                                                                const platform::fs::HeldDir& dir,
                                                                std::string_view name);

} // namespace bundra::operations
