#pragma once

#include "cli/parser/matches.hpp"
#include "cli/parser/parse_error.hpp"
#include "cli/tree/groups/commands.hpp"
#include "cli/tree/options/global_options.hpp"

#include <expected>
#include <optional>

namespace bundra::cli {

// What a successful parse of the command line yields.
struct Args {
    GlobalOptions global_options;
    Commands command;
    // Never present: the version flag ends the parse with the version display.
    std::optional<bool> version;
};

// Reads the root parse result, consuming it. A failure is a parse error: format it against a
// freshly built root command to report it like a parse failure.
std::expected<Args, ParseError> parse_cli_root_args(Matches matches);

} // namespace bundra::cli
