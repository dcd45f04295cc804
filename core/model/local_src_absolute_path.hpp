#pragma once

#include "core/model/project_path_error.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace bundra::model {

// The host path of a project-relative path under `project_dir`. `.` is skipped and `..` may only
// undo a name the path itself added, so the result never leaves `project_dir` lexically; an
// absolute path is refused. Nothing on the file system is consulted.
std::expected<std::string, ProjectPathError> local_src_absolute_path(std::string_view project_dir,
                                                                     std::string_view relative);

} // namespace bundra::model
