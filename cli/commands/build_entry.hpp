#pragma once

#include "cli/commands/cli_result.hpp"
#include "cli/tree/root/args.hpp"
#include "core/operations/run_context.hpp"

namespace bundra::cli {

// `build` of the current project, else of the current workspace, into `--path` or the default
// output location (created when missing).
CliResult cli_build_entry(const command_args::Build& build, const operations::RunContext& context);

} // namespace bundra::cli
