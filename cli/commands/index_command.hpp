#pragma once

#include "cli/commands/cli_result.hpp"
#include "cli/tree/subcommands/index_commands.hpp"

#include <string>

namespace bundra::cli {

// `index init|add|yank|remove` on the index at `--index-root`, else in `current_dir`.
CliResult cli_index_command(const IndexCommand& command, const std::string& current_dir);

} // namespace bundra::cli
