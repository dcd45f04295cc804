#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bundra::config {

// The root of the workspace discovered from `project_dir` (as `discover_workspace` finds it) when
// its `.workspace.json` lists that directory as a member; nothing for a broken or unreadable
// workspace file, or one that does not list the project.
std::optional<std::string> member_workspace_root(std::string_view project_dir);

// Makes `model::project_write_roots` take the workspace root from `member_workspace_root`, so the
// writers and the configuration agree on what the project's workspace is.
void provide_workspace_membership();

} // namespace bundra::config
