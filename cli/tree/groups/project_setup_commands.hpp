#pragma once

#include "cli/parser/command.hpp"

namespace bundra::cli {

// The commands that set a project up and change its usages.
Command init_command();
// Hidden; takes every word after it, so that the entry can point the user at `init`.
Command new_command();
Command add_command();
// Answers to the hidden alias `rm` too.
Command remove_command();
Command clone_command();

} // namespace bundra::cli
