#pragma once

#include "cli/parser/command.hpp"

namespace bundra::cli {

// Appends the fifteen field commands of `info`, each with `--set`, `--clear`, `--add` and
// `--remove`. An operation a field does not allow stays defined but hidden, and refuses any
// use with a tip saying what to do instead. A nested command stays optional.
Command& define_info_commands(Command& info);

} // namespace bundra::cli
