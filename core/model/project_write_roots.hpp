#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bundra::model {

// The root of the workspace that lists the project in `project_dir` as a member, if any. Only the
// configuration layer reads workspaces, so it supplies the answer (`set_member_workspace_answer`,
// done by `config::provide_workspace_membership`); until then no workspace root is one.
using MemberWorkspaceAnswer = std::optional<std::string> (*)(std::string_view project_dir);
void set_member_workspace_answer(MemberWorkspaceAnswer answer);

// Where a write of a project's own file (`.project.json`, `.meta.json`, `bundra.toml`, the
// lockfile) may lead through symbolic links: the project's directory and the root of the
// workspace that lists the project as a member. A cloned project can plant a link anywhere else,
// or a `.workspace.json` that does not list it.
std::vector<std::string> project_write_roots(std::string_view project_dir);

} // namespace bundra::model
