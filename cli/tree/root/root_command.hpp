#pragma once

#include "cli/parser/command.hpp"
#include "cli/parser/styled_text.hpp"

#include <optional>
#include <string_view>

namespace bundra::cli {

inline constexpr const char* bundra_version = "0.2.1";

// The whole command tree of `bundra`, built afresh for every parse and every help rendering.
Command build_cli_command();

// The root as `build_cli_command` has it with only the top-level command called `name` below
// it; nothing when no command has that name or the command is parsed only over the whole tree.
// See `parse_cli_words`.
std::optional<Command> build_cli_command_with_only(std::string_view name);

// Adds to `command` the root group, the global options, the top-level commands, the version
// flag, the texts, the styles and the help template. The order fixes the order of help.
Command& define_cli_root_args(Command& command);

// The styles of help and error output, inherited by every command of the tree.
Styles cli_styles();

} // namespace bundra::cli
