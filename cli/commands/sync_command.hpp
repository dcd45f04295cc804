#pragma once

#include "cli/commands/cli_result.hpp"
#include "core/config/workspace_info.hpp"
#include "core/lock/lock.hpp"
#include "core/operations/installs_during_lock.hpp"
#include "core/operations/run_context.hpp"
#include "core/operations/sync_env_to_lock.hpp"
#include "core/operations/sync_options.hpp"
#include "core/operations/sync_outcome.hpp"

#include <memory>
#include <string>

namespace bundra::cli {

// Makes `env` hold what `lock` names (relative lock paths taken against the workspace root when
// there is a workspace, else `project_root`), refreshes its editable entries and writes its
// `env.toml`. `outcome` tells what was installed, pruned and kept, also after a failure. When the
// sync computed `lock` itself, `begun` holds the installs it began during that lock.
CliResult cli_sync_command(const lock::Lock& lock, const std::string& project_root, env::LocalDirectoryEnvironment& env,
                           const operations::RunResources& resources,
                           const bundra::operations::ProvidedProjects& provided,
                           const config::LocalWorkspace* workspace, const bundra::operations::SyncOptions& options,
                           bundra::operations::SyncOutcome& outcome,
                           bundra::operations::InstallsDuringLock* begun = nullptr);

// The installs a sync that locks first may begin while it locks the project at `project_root`:
// over the run's fetcher and runtime, judged against the environment as the run found it.
// Nothing with debug records on.
std::unique_ptr<bundra::operations::InstallsDuringLock>
installs_during_sync_lock(const std::string& project_root, const operations::RunContext& context,
                          const operations::RunResources& resources,
                          const bundra::operations::ProvidedProjects& provided);

} // namespace bundra::cli
