#pragma once

#include "cli/commands/cli_result.hpp"
#include "cli/tree/root/args.hpp"
#include "core/operations/run_context.hpp"

namespace bundra::cli {

// `include`: adds existing source files of the current project to its sources.
CliResult cli_include_command(const command_args::Include& include, const operations::RunContext& context);

// `exclude`: drops paths (present or not) from the current project's sources.
CliResult cli_exclude_command(const command_args::Exclude& exclude, const operations::RunContext& context);

} // namespace bundra::cli
