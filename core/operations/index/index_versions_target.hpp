#pragma once

#include "platform/fs/fs_io_error.hpp"
#include "platform/fs/held_dir.hpp"

#include <expected>
#include <optional>
#include <string_view>

namespace bundra::operations {

// A project's folder in the index and its `versions.json`, resolved beneath the held index root
// and held before anything is written, so that a link in the index leads neither a write nor a
// deletion of a version folder out of it. Links inside the index are followed.
struct IndexVersionsTarget {
    platform::fs::HeldDir project_dir;
    platform::fs::HeldEntry versions_json;
};

// `project_path` is the project's folder below the index root. None when the folder does not
// exist (nor, then, its `versions.json`); a path that leaves the index is refused naming the
// index.
std::expected<std::optional<IndexVersionsTarget>, platform::fs::FsIoError>
hold_index_versions_target(const platform::fs::HeldDir& index_root, std::string_view project_path);

} // namespace bundra::operations
