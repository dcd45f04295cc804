#pragma once

#include "cli/commands/cli_result.hpp"
#include "cli/tree/root/args.hpp"

namespace bundra::cli {

// One run of the command line over parsed arguments: prepares what the command needs and runs
// its body. `hosted` is true inside a host process that may have installed the logger already.
CliResult run_cli(Args arguments, bool hosted);

} // namespace bundra::cli
