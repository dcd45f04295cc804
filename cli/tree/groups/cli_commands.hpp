#pragma once

#include "cli/parser/command.hpp"
#include "cli/parser/matches.hpp"
#include "cli/parser/parse_error.hpp"
#include "cli/tree/groups/commands.hpp"

#include <expected>
#include <string_view>

namespace bundra::cli {

// Appends the eighteen top-level commands in their order, which is also the order of help.
Command& define_cli_commands(Command& root);

// Appends only the top-level command called `name` (its name, not an alias); false when there
// is none.
bool define_cli_command_named(Command& root, std::string_view name);

// Whether `name` names a top-level command whose parse under a root holding only it is the
// parse under the whole tree (see `parse_cli_words`).
bool cli_command_parses_alone(std::string_view name);

// Reads the chosen top-level command out of the root's parse result.
std::expected<Commands, ParseError> parse_cli_command(Matches& matches);

} // namespace bundra::cli
