#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bundra::config {

// The root of the workspace discovered from `project_dir` (as `discover_workspace` finds it) when
// its `.workspace.json` lists that directory as a member; nothing for a broken or unreadable
// workspace file, or one that does not list the project.
std::optional<std::string> member_workspace_root(std::string_view project_dir);

} // namespace bundra::config
