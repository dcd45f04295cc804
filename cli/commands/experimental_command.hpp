#pragma once

#include "cli/commands/cli_result.hpp"
#include "cli/tree/root/args.hpp"
#include "core/config/config.hpp"
#include "core/operations/run_context.hpp"

namespace bundra::cli {

// `experimental add` of a directory or archive, or `experimental remove` by name.
CliResult cli_experimental_command(command_args::Experimental& command, const config::Config& config,
                                   const operations::RunContext& context, const operations::RunResources& resources);

} // namespace bundra::cli
