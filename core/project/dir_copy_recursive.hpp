#pragma once

#include "platform/fs/fs_io_error.hpp"

#include <expected>
#include <string_view>

namespace bundra::project {

// Moves a file or directory tree by renaming it, or, across devices, by copying it and then
// removing the source. A failed copy leaves the partial copy at `target` and the source intact.
std::expected<void, platform::fs::FsIoError> dir_copy_recursive(std::string_view source, std::string_view target);

// Copies the tree below `source` into the new directory `target` (its parent must exist).
// Entries that are not directories, links included, are copied as files with their contents.
std::expected<void, platform::fs::FsIoError> copy_dir_recursive(std::string_view source, std::string_view target);

} // namespace bundra::project
