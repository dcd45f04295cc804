/*
 * Declares the function that runs `init` from its parsed arguments and run context.
 */
#pragma once

#include "cli/commands/cli_result.hpp"
#include "cli/tree/groups/commands.hpp"
#include "core/operations/run_context.hpp"

namespace bundra::cli {

CliResult cli_init_command(const command_args::Init& args, operations::RunContext context);

} // namespace bundra::cli
