#pragma once

#include "cli/parser/matches.hpp"
#include "cli/parser/parse_error.hpp"

#include <expected>
#include <string>
#include <vector>

namespace bundra::cli {

// The parse of the words after the program name, as `parse_command_line` over the whole tree
// gives it. A run names one command, so the tree is first built with only the first top-level
// command the words name that may be parsed alone; a parse that succeeds and selects that command
// is the whole tree's parse (the other commands only ever turn a word into a different command or
// a refusal), and anything else (a refusal, help, another command, an alias) is parsed again over
// the whole tree.
std::expected<Matches, ParseError> parse_cli_words(const std::vector<std::string>& words);

} // namespace bundra::cli
