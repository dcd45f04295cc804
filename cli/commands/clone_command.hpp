/*
 * Declares the entry point of the clone command, which reports success or the error to print
 * through its `CliResult`.
 */
#pragma once

#include "cli/commands/cli_result.hpp"
#include "cli/tree/groups/commands.hpp"
#include "core/config/config.hpp"
#include "core/operations/run_context.hpp"

namespace bundra::cli {

CliResult cli_clone_command(const command_args::Clone& args, operations::RunContext context, const config::Config& config,
                            const operations::RunResources& resources);

} // namespace bundra::cli
