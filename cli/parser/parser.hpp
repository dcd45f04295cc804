#pragma once

#include "cli/parser/command.hpp"
#include "cli/parser/matches.hpp"
#include "cli/parser/parse_error.hpp"

#include <expected>
#include <string>
#include <vector>

namespace bundra::cli {

// Parses the words after the program name against the tree. Builds the tree first. Global
// arguments end up visible at every level of the result, with the deepest, most explicit
// value winning.
std::expected<Matches, ParseError> parse_command_line(Command& root, const std::vector<std::string>& words);

} // namespace bundra::cli
