#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bundra::config {

// Where a write of a project's own file (`.project.json`, `.meta.json`, `bundra.toml`, the
// lockfile, the environment's `lib`) may lead through symbolic links: the project's directory and
// the root of the workspace that lists the project as a member (`member_workspace_root`). A cloned
// project can plant a link anywhere else, or a `.workspace.json` that does not list it.
std::vector<std::string> project_write_roots(std::string_view project_dir);

} // namespace bundra::config
