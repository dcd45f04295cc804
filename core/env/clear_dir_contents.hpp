#pragma once

#include <string_view>

namespace bundra::env {

// Removes every file, symbolic link and subdirectory inside `dir`, at any depth, and leaves
// `dir` itself. Best effort: each failure is logged as a warning and the walk goes on with the
// next entry. Links inside are removed, never entered; `dir` itself is opened by its path, so
// when it names a link to a directory, the linked directory is emptied. The depth of the tree is
// bounded neither by the stack nor by the number of open files.
void clear_dir_contents(std::string_view dir);

// The same walk over a directory the caller has already opened (taking `dir_fd`, which it
// closes); `dir` is the path shown in the records.
void clear_opened_dir_contents(int dir_fd, std::string_view dir);

} // namespace bundra::env
