#pragma once

#include "cli/parser/command.hpp"
#include "cli/parser/matches.hpp"
#include "cli/parser/parse_error.hpp"

#include <expected>

namespace bundra::cli {

// The checks after one level's words, environment values and defaults are stored: a
// subcommand that is needed, conflicts, then required arguments and groups. Defaults never
// count as given.
std::expected<void, ParseError> validate_level(const Command& command, const Matches& matches);

// Ids of the arguments given on the command line or through the environment, in the order
// they were stored, hidden ones left out when `visible_only`.
std::vector<std::string> explicit_ids(const Command& command, const Matches& matches, bool visible_only);

} // namespace bundra::cli
