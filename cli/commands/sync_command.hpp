#pragma once

#include "cli/commands/cli_result.hpp"
#include "cli/tree/root/args.hpp"
#include "core/config/config.hpp"
#include "core/operations/run_context.hpp"

namespace bundra::cli {

// `sync`: the lockfile of the project (or current directory), locked first when there is none,
// installed into the environment found or created, which is taken out of `context`.
CliResult cli_sync_command(const command_args::Sync& sync, const config::Config& config,
                           operations::RunContext& context, const operations::RunResources& resources);

} // namespace bundra::cli
