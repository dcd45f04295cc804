#pragma once

#include "core/model/project_path_error.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace bundra::model {

// The host path of a path the user wrote relative to `base_dir` (a usage of their own project or
// their lockfile). Unlike a path inside a project, `..` may climb above `base_dir`: a sibling
// `../lib` is the user's choice. The result is normalised lexically; an absolute path is refused.
std::expected<std::string, ProjectPathError> user_relative_path(std::string_view base_dir, std::string_view relative);

} // namespace bundra::model
