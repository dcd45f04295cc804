#pragma once

#include "cli/parser/command.hpp"
#include "cli/parser/matches.hpp"
#include "cli/parser/parse_error.hpp"
#include "cli/tree/locators/exp_add_locator_args.hpp"
#include "cli/tree/options/resolution_option_args.hpp"

#include <expected>
#include <string>
#include <variant>

namespace bundra::cli {

// What each of `--no-lock`, `--no-sync` and `--no-prune` implies for the others is the
// command body's business; they are parsed on their own.
struct ExperimentalAdd {
    ExpAddProjectLocatorArgs locator;
    bool no_lock = false;
    bool no_sync = false;
    bool no_prune = false;
    ResolutionOptions resolution_options;
};

struct ExperimentalRemove {
    std::string publisher;
    std::string name;
    bool no_lock = false;
    bool no_sync = false;
    bool no_prune = false;
    ResolutionOptions resolution_options;
};

using ExperimentalCommand = std::variant<ExperimentalAdd, ExperimentalRemove>;

// Appends `add` and `remove` to `experimental`.
Command& define_experimental_commands(Command& experimental);

std::expected<ExperimentalCommand, ParseError> parse_experimental_command(Matches& matches);

} // namespace bundra::cli
