#pragma once

#include "cli/commands/cli_result.hpp"
#include "cli/tree/root/args.hpp"
#include "core/operations/run_context.hpp"

namespace bundra::cli {

// `build` of the current project, else of the current workspace, into `--path` or the default
// output location (created when missing): where to build, chosen from the run; the builds
// themselves are in `build_command`.
CliResult cli_build_current(const command_args::Build& build, const operations::RunContext& context);

} // namespace bundra::cli
