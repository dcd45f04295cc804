#pragma once

#include "cli/parser/command.hpp"
#include "cli/parser/parse_error.hpp"
#include "cli/parser/styled_text.hpp"
#include "cli/parser/value_parser.hpp"

#include <optional>
#include <string>
#include <vector>

// The parser's own refusals and displays, worded and laid out like the well-known derive-style
// parsers so that users and scripts meet familiar texts.
namespace bundra::cli::errors {

ParseError unknown_argument(const Command& command, const std::string& argument,
                            const std::optional<std::string>& similar, bool suggest_escape, StyledText usage);
ParseError unrecognized_subcommand(const Command& command, const std::string& word,
                                   const std::vector<std::string>& similar, bool suggest_escape, StyledText usage);
ParseError argument_conflict(const Command& command, const Arg& argument, const std::vector<std::string>& others,
                             StyledText usage);
ParseError used_twice(const Command& command, const Arg& argument, StyledText usage);
ParseError too_many_values(const Command& command, const std::string& value, const Arg& argument, StyledText usage);
ParseError wrong_number_of_values(const Command& command, const Arg& argument, std::size_t actual, StyledText usage);
ParseError empty_value(const Command& command, const Arg& argument);
ParseError rejected_value(const Command& command, const Arg& argument, const std::string& word,
                          const ValueError& error);
ParseError missing_required(const Command& command, const std::vector<StyledText>& forms, StyledText usage);
ParseError missing_subcommand(const Command& command, StyledText usage);
ParseError help(const Command& command, bool use_long);
ParseError help_instead_of_error(const Command& command);
ParseError version(const Command& command);

// Names of the command's visible subcommands and their visible aliases, in order.
std::vector<std::string> subcommand_names(const Command& command);

} // namespace bundra::cli::errors
