#pragma once

#include "cli/commands/cli_result.hpp"
#include "cli/tree/options/resolution_option_args.hpp"
#include "core/config/config.hpp"
#include "core/lock/lock.hpp"
#include "core/operations/run_context.hpp"
#include "core/operations/sync/sync_request.hpp"

#include <string>

namespace bundra::cli {

// After a usage was added to `.project.json`: locks the project in `project_dir` afresh, writes
// `bundra-lock.toml` there and, unless `no_sync`, syncs the environment (found at start-up, or
// created in `.bundra` under the workspace root, else the project directory). What was written
// stays when a later step fails.
CliResult lock_and_sync_after_add(bool no_sync, bool no_prune, const ResolutionOptions& options,
                                  const config::Config& config, const std::string& project_dir, operations::RunContext& context,
                                  const operations::RunResources& resources);

// Runs `request` after a usage of the project at its root was added or removed, the standard
// libraries provided unless `include_std`: into the environment found at start-up, or created
// in `.bundra` under the workspace root, else the project directory.
CliResult sync_env_after_usage_change(const operations::SyncRequest& request, bool include_std,
                                      operations::RunContext& context, const operations::RunResources& resources);

} // namespace bundra::cli
