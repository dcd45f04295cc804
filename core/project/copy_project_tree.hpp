#pragma once

#include "platform/fs/fs_io_error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace bundra::project {

// One tree to put in place: `source` ends up at `target`, replacing what was there.
struct TreeMove {
    std::string source;
    std::string target;
};

// Why the trees could not all be put in place. Without `restore_error` and `complete_copy` every
// completed move was undone and sources and targets are as before. With `restore_error` the items
// not yet moved back were kept in `kept_work_area` rather than deleted. With `complete_copy` a
// tree was copied across devices but its source could not be removed whole: the copy at that
// path is the only complete one and is kept (in `kept_work_area` when it lies there).
struct CopyProjectTreeFailure {
    platform::fs::FsIoError error;
    std::optional<platform::fs::FsIoError> restore_error{};
    std::optional<std::string> kept_work_area{};
    std::optional<std::string> complete_copy{};
};

// Moves every source onto its target, all or nothing: sources are set aside in a private work
// area, existing targets moved away, then the sources placed. On a failure the moves that
// completed are undone, newest first; what a failed move left half-copied is removed first.
std::expected<void, CopyProjectTreeFailure> copy_project_tree(const std::vector<TreeMove>& moves);

} // namespace bundra::project
