#pragma once

#include "cli/tree/groups/commands.hpp"
#include "cli/commands/cli_result.hpp"
#include "cli/run/run_context.hpp"

namespace bundra::cli {

CliResult cli_publish_command(const commands::Publish& args, RunContext context, const RunResources& resources);

} // namespace bundra::cli
