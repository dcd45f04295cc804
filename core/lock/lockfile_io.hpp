#pragma once

#include "core/lock/lock.hpp"
#include "core/lock/lockfile_read_error.hpp"
#include "core/lock/lockfile_writer.hpp"

#include "platform/fs/fs_io_error.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <variant>

namespace bundra::lock {

// The lockfile of the project (or workspace) whose root is `project_root`.
std::string lockfile_path(std::string_view project_root);

// The lock in `lockfile_path(project_root)`, read and validated as `parse_lockfile` does; a file
// that is not there, one that cannot be read and one that holds no lock are told apart. A link is
// read only where a write would go (`write_lockfile`): one leading elsewhere is unreadable,
// and nothing of what it leads to is read.
std::expected<Lock, LockfileReadError> read_lockfile(std::string_view project_root);

// Why a lock did not become the lockfile: the writer refused the lock, or the file could not be
// written. Each caller words the two as its own.
using LockfileWriteError = std::variant<LockWriteError, platform::fs::FsIoError>;

// Writes `lock` as `lockfile_path(project_root)` in the order it holds its projects (callers that
// want the canonical order canonicalize first) and returns the text written. The file is replaced
// atomically, through a link only where it stays in the project's write roots
// (`config::project_write_roots`), and never written to a directory; a lock the writer refuses
// leaves it untouched.
std::expected<std::string, LockfileWriteError> write_lockfile(std::string_view project_root, const Lock& lock);

} // namespace bundra::lock
