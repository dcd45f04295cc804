/*
 * Declares the entry point of the clone command, which takes its run context by value and the
 * configuration and resources by reference.
 */
#pragma once

#include "bundra/cli/tree/commands/commands.hpp"
#include "bundra/commands/cli_result.hpp"
#include "bundra/commands/run_context.hpp"
#include "core/config/config.hpp"

namespace bundra::cli {

CliResult cli_clone_command(const commands::Clone& args, RunContext context, const config::Config& config,
                            const RunResources& resources);

} // namespace bundra::cli
