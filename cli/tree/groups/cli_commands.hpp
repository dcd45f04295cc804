#pragma once

#include "cli/parser/command.hpp"
#include "cli/parser/matches.hpp"
#include "cli/parser/parse_error.hpp"
#include "cli/tree/groups/commands.hpp"

#include <expected>

namespace bundra::cli {

// Appends the eighteen top-level commands in their order, which is also the order of help.
Command& define_cli_commands(Command& root);

// Reads the chosen top-level command out of the root's parse result.
std::expected<Commands, ParseError> parse_cli_command(Matches& matches);

} // namespace bundra::cli
