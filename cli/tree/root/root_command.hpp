#pragma once

#include "cli/parser/command.hpp"
#include "cli/parser/styled_text.hpp"

namespace bundra::cli {

inline constexpr const char* bundra_version = "0.2.1";

// The whole command tree of `bundra`, built afresh for every parse and every help rendering.
Command build_cli_command();

// Adds to `command` the root group, the global options, the top-level commands, the version
// flag, the texts, the styles and the help template. The order fixes the order of help.
Command& define_cli_root_args(Command& command);

// The styles of help and error output, inherited by every command of the tree.
Styles cli_styles();

} // namespace bundra::cli
