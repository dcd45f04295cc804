#pragma once

#include "cli/parser/command.hpp"
#include "cli/parser/styled_text.hpp"

namespace bundra::cli {

// The help of a built command, from its template or the standard layout, ending with a line
// break. Long help is used only where the command has something long to show (a long
// description, an argument's long help, possible values with help lines).
StyledText render_help(const Command& command, bool use_long);

// "{name} {version}\n".
StyledText render_version(const Command& command);

} // namespace bundra::cli
