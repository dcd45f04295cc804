/*
 * Declares the values that the `add` and `remove` commands of `experimental` are parsed into, and
 * the pair of functions that defines and reads them. The variant holds exactly one of the two
 * commands, so code that acts on it has to handle both.
 */
#pragma once

#include "cli/parser/command.hpp"
#include "cli/parser/matches.hpp"
#include "cli/parser/parse_error.hpp"
#include "cli/tree/locators/exp_add_locator_args.hpp"
#include "cli/tree/options/resolution_option_args.hpp"
#include "cli/tree/options/usage_change_flags.hpp"

#include <expected>
#include <string>
#include <variant>

namespace bundra::cli {

struct ExperimentalAdd {
    ExpAddProjectLocatorArgs locator;
    UsageChangeFlags flags;
    ResolutionOptions resolution_options;
};

struct ExperimentalRemove {
    // Both texts come from required positionals, which is why neither is optional.
    std::string publisher;
    std::string name;
    UsageChangeFlags flags;
    ResolutionOptions resolution_options;
};

using ExperimentalCommand = std::variant<ExperimentalAdd, ExperimentalRemove>;

// Appends `add` and `remove` to `experimental`.
Command& define_experimental_commands(Command& experimental);

std::expected<ExperimentalCommand, ParseError> parse_experimental_command(Matches& matches);

} // namespace bundra::cli
