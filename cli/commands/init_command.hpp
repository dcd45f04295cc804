#pragma once

#include "cli/tree/groups/commands.hpp"
#include "cli/commands/cli_result.hpp"
#include "cli/run/run_context.hpp"

namespace bundra::cli {

CliResult cli_init_command(const commands::Init& args, RunContext context);

} // namespace bundra::cli
