#pragma once

#include "platform/fs/fs_io_error.hpp"

#include <expected>
#include <string_view>

namespace bundra::project {

// Moves a file or directory tree by renaming it, or, across devices, by copying it and then
// removing the source. A failed copy leaves the partial copy at `target` and the source intact;
// a failed removal of the source (see `source_left_after_copy`) leaves the complete copy at
// `target` and what could not be removed at `source`.
std::expected<void, platform::fs::FsIoError> dir_copy_recursive(std::string_view source, std::string_view target);

// Whether a failure of `dir_copy_recursive` came after its copy was complete.
bool source_left_after_copy(const platform::fs::FsIoError& error);

// Copies the tree below `source` into the new directory `target` (its parent must exist).
// Entries that are not directories, links included, are copied as files with their contents.
std::expected<void, platform::fs::FsIoError> copy_dir_recursive(std::string_view source, std::string_view target);

} // namespace bundra::project
