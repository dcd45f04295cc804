#pragma once

#include "cli/commands/cli_result.hpp"
#include "cli/tree/groups/commands.hpp"
#include "core/config/config.hpp"
#include "core/operations/run_context.hpp"

namespace bundra::cli {

// `lock`: locks the current project; fails outside a project.
CliResult cli_lock_project_command(const command_args::Lock& lock, const config::Config& config,
                                   const operations::RunContext& context, const operations::RunResources& resources);

} // namespace bundra::cli
