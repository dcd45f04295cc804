#pragma once

#include "core/config/workspace_info.hpp"
#include "core/env/env_manifest.hpp"
#include "core/lock/lock.hpp"

#include <string_view>
#include <vector>

namespace bundra::operations {

// Rebuilds the entries of the user's own directories from the locked projects, in memory only:
// every entry outside `lib` goes, then each locked project whose first source is editable gets
// an entry with the lock's path text (the working project's own `.` becomes `project_root` as
// seen from `env_base`, the directory that holds the environment), marked as a workspace entry
// when the workspace lists that path. Whether the entries changed: entries that are already the
// rebuilt ones, at the end in the same order, are left as they are.
bool refresh_editable_entries(std::vector<env::EnvProject>& entries, std::string_view env_base,
                              const std::vector<lock::Project>& projects, std::string_view project_root,
                              const config::WorkspaceInfo* workspace);

} // namespace bundra::operations
