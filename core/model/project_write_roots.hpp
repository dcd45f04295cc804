#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bundra::model {

// Where a write of a project's own file (`.project.json`, `.meta.json`, `bundra.toml`, the
// lockfile) may lead through symbolic links: the project's directory and the root of the
// nearest enclosing workspace, if any. A cloned project can plant a link anywhere else.
std::vector<std::string> project_write_roots(std::string_view project_dir);

} // namespace bundra::model
