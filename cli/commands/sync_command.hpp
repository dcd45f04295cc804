#pragma once

#include "cli/commands/cli_result.hpp"
#include "core/config/workspace_info.hpp"
#include "core/lock/lock.hpp"
#include "core/operations/run_context.hpp"
#include "core/operations/sync_env_to_lock.hpp"
#include "core/operations/sync_outcome.hpp"

#include <string>

namespace bundra::cli {

// Makes `env` hold what `lock` names (relative lock paths taken against the workspace root when
// there is a workspace, else `project_root`), refreshes its editable entries and writes its
// `env.toml`. `outcome` tells what was installed, pruned and kept, also after a failure.
CliResult cli_sync_command(const lock::Lock& lock, const std::string& project_root, env::LocalDirectoryEnvironment& env,
                           const operations::RunResources& resources, const bundra::operations::ProvidedProjects& provided,
                           const config::LocalWorkspace* workspace, bool no_prune,
                           bundra::operations::SyncOutcome& outcome);

} // namespace bundra::cli
