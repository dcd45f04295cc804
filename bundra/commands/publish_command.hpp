/*
 * Declares the body of the `publish` command, which takes its run context by value.
 */
#pragma once

#include "bundra/cli/tree/commands/commands.hpp"
#include "bundra/commands/cli_result.hpp"
#include "bundra/commands/run_context.hpp"

namespace bundra::cli {

CliResult cli_publish_command(const commands::Publish& args, RunContext context, const RunResources& resources);

} // namespace bundra::cli
