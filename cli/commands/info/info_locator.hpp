#pragma once

#include "cli/commands/cli_result.hpp"
#include "cli/tree/root/args.hpp"
#include "core/config/config.hpp"
#include "core/operations/run_context.hpp"

namespace bundra::cli {

// `info` on the project at `--iri`, `--path`, the location given bare, or the current project:
// the lookup the run prepares, then the body for that locator (`info_commands.hpp`).
CliResult cli_info_at_locator(command_args::Info info, const config::Config& config,
                              const operations::RunContext& context, const operations::RunResources& resources);

} // namespace bundra::cli
