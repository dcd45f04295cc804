#pragma once

#include "core/model/project_relative_path_error.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace bundra::project {

// The nearest existing ancestor canonicalised, with the rest appended unchanged; a path with no
// existing ancestor comes back as it was. Never fails.
std::string canonicalize_existing_prefix(std::string path);

// `user_path` (absolute, or relative to the current directory) as a `/`-separated path below
// `project_root`; empty for the root itself. The named file need not exist yet, but a link in an
// existing part that leads out of the project is refused.
std::expected<std::string, model::ProjectRelativePathError> make_path_absolute(std::string_view project_root,
                                                                               std::string user_path);

} // namespace bundra::project
