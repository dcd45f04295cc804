#pragma once

#include "bundra/cli/tree/root/args.hpp"
#include "bundra/commands/cli_result.hpp"

namespace bundra::cli {

// One run of the command line over parsed arguments: prepares what the command needs and runs
// its body. `hosted` is true inside a host process that may have installed the logger already.
CliResult run_cli(Args arguments, bool hosted);

} // namespace bundra::cli
