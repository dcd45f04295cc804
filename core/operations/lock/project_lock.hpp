#pragma once

#include "core/config/config.hpp"
#include "core/lock/lock.hpp"
#include "core/lock/locked_entry_observer.hpp"
#include "core/operations/lock/lock_request.hpp"
#include "core/operations/lock/resolution_options.hpp"
#include "core/operations/run_context.hpp"
#include "platform/error/error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace bundra::operations {

// The lock `request` asks for, in canonical order; nothing is written.
std::expected<lock::Lock, platform::ErrorPtr> lock_project_under(LockRequest request, const LockServices& services);

// `lock_project_under`, then the lock written as `bundra-lock.toml` in the project's root
// (`lock::write_lockfile`); the writer's refusal and a failed write are held as they are. An old
// lockfile stays untouched when anything before the write fails. The lock of `lock`, and of
// `sync`, `add` and `remove` when they lock.
std::expected<lock::Lock, platform::ErrorPtr> write_project_lock(LockRequest request, const LockServices& services);

// The lock of the project at `project_root` under the identifiers the workspace lists for the
// current project, with the services' provided projects answering first. The command line's
// `lock` and the Python lock function compute their lock here.
std::expected<lock::Lock, platform::ErrorPtr>
compute_project_lock(const ResolutionOptions& options, const config::Config& config, const std::string& project_root,
                     const LockServices& services);

// The IRIs the workspace lists for the current project as `lock` locks it: those of the member
// whose path is the project's nominal path, `.`.
std::optional<std::vector<std::string>> workspace_iris_of_current_project(const RunContext& context);

// The IRIs the workspace lists for the project at `project_root`: those of the member whose path,
// taken from the workspace root, is that directory. Nothing outside a workspace or for a project
// it does not list.
std::optional<std::vector<std::string>> workspace_iris_of_project(const RunContext& context,
                                                                  const std::string& project_root);

// The IRIs the workspace lists for the project in `project_dir` as `add` relocks it: those of the
// first member whose path is the trailing part of that directory (`projects/a` names
// `/ws/projects/a`; `.` names the workspace root). Nothing outside a workspace or for a directory
// it does not list.
std::optional<std::vector<std::string>> workspace_iris_of_member_dir(const RunContext& context,
                                                                     const std::string& project_dir);

} // namespace bundra::operations
