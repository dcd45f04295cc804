#pragma once

#include "cli/commands/cli_result.hpp"
#include "cli/tree/root/args.hpp"
#include "core/config/config.hpp"
#include "core/operations/run_context.hpp"

namespace bundra::cli {

// `env`: without a nested command creates the environment, else installs, uninstalls, lists or
// edits its sources.
CliResult cli_env_command(command_args::Env env, const config::Config& config, const operations::RunContext& context,
                          const operations::RunResources& resources);

} // namespace bundra::cli
