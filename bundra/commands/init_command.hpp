/*
 * Declares the entry point of the init command, which takes its own copy of the run context.
 */
#pragma once

#include "bundra/cli/tree/commands/commands.hpp"
#include "bundra/commands/cli_result.hpp"
#include "bundra/commands/run_context.hpp"

namespace bundra::cli {

CliResult cli_init_command(const commands::Init& args, RunContext context);

} // namespace bundra::cli
