/*
 * Declares the publish command, which uploads the given archive or the current project's default
 * build output.
 */
#pragma once

#include "cli/commands/cli_result.hpp"
#include "cli/tree/groups/commands.hpp"
#include "core/operations/run_context.hpp"

namespace bundra::cli {

CliResult cli_publish_command(const command_args::Publish& args, operations::RunContext context, const operations::RunResources& resources);

} // namespace bundra::cli
