#pragma once

#include "core/lock/lock.hpp"
#include "core/lock/lockfile_read_error.hpp"

#include "platform/fs/fs_io_error.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace bundra::lock {

// The lockfile of the project (or workspace) whose root is `project_root`.
std::string lockfile_path(std::string_view project_root);

// The lock in `lockfile_path(project_root)`, read and validated as `parse_lockfile` does; a file
// that is not there, one that cannot be read and one that holds no lock are told apart. A link is
// read only where a write would go (`write_lockfile_text`): one leading elsewhere is unreadable,
// and nothing of what it leads to is read.
std::expected<Lock, LockfileReadError> read_lockfile(std::string_view project_root);

// Writes `text` as `lockfile_path(project_root)`, atomically, through a link only where it stays
// in the project's write roots (`config::project_write_roots`), and never to a directory.
std::expected<void, platform::fs::FsIoError> write_lockfile_text(std::string_view project_root, std::string_view text);

} // namespace bundra::lock
