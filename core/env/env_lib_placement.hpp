#pragma once

#include "core/env/local_directory_env.hpp"
#include "core/env/project_copy_dir.hpp"
#include "core/project/copy_project_tree.hpp"
#include "platform/fs/fs_io_error.hpp"
#include "platform/fs/held_dir.hpp"

#include <expected>
#include <string_view>

namespace bundra::env {

// Refuses an environment whose `lib` is a symbolic link leading outside the project's write
// roots, naming the link and where it leads; an install there is refused before anything is
// copied.
std::expected<void, platform::fs::FsIoError> env_lib_dir_confined(const LocalDirectoryEnvironment& env);

// The environment's existing `lib` directory, held open where it resolves inside the project's
// write roots: checked through its descriptor, so a swap after the check cannot lead a write
// elsewhere. The refusal is the one above.
std::expected<platform::fs::HeldDir, platform::fs::FsIoError> hold_env_lib_dir(const LocalDirectoryEnvironment& env);

// Puts the copy in `copy` at `name` in the held `lib` (or another held directory of the
// environment), replacing whatever was there as a whole in one exchange (what was there ends in
// the copy's temporary directory and is removed with it), so a sync placing the same entry at the
// same moment cannot make it fail. Every rename goes through the held descriptors. Answers
// false, having changed nothing, when the copy lies on another device than `lib`.
std::expected<bool, project::CopyProjectTreeFailure> place_copy_in_lib(const platform::fs::HeldDir& lib,
                                                                       const ProjectCopyDir& copy,
                                                                       std::string_view name);

} // namespace bundra::env
