#pragma once

#include "cli/tree/options/resolution_options.hpp"
#include "cli/run/run_context.hpp"
#include "core/operations/sync_env_to_lock.hpp"
#include "core/config/config.hpp"
#include "core/lock/lock.hpp"
#include "platform/error/error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace bundra::cli {

// The lock of the project at `project_root`, resolved afresh with `provided` answering first, in
// canonical order; nothing is written. The Python lock function computes its lock here too.
std::expected<lock::Lock, platform::ErrorPtr>
compute_project_lock(const ResolutionOptions& options, const config::Config& config, const std::string& project_root,
                     const RunContext& context, const RunResources& resources,
                     bundra::operations::ProvidedProjects provided);

// Resolves the project at `project_root` afresh and writes `bundra-lock.toml` there. Returns the
// lock in canonical order. An old lockfile stays untouched when anything before the write fails.
std::expected<lock::Lock, platform::ErrorPtr>
cli_lock_command(const ResolutionOptions& options, const config::Config& config, const std::string& project_root,
                 const RunContext& context, const RunResources& resources);

// The same with the provided projects and the identifiers the project is locked under given by
// the caller.
std::expected<lock::Lock, platform::ErrorPtr>
cli_lock_command(const ResolutionOptions& options, const config::Config& config, const std::string& project_root,
                 const RunContext& context, const RunResources& resources, bundra::operations::ProvidedProjects provided,
                 std::optional<std::vector<std::string>> workspace_iris);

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

} // namespace bundra::cli
