#pragma once

#include "cli/tree/root/args.hpp"

namespace bundra::cli {

// Whether the command reads or writes the project's environment `.bundra`: a `.bundra` (or its
// `env.toml`) leading outside the project stops only these; for the others it is as if absent.
bool command_uses_env(const Commands& command);

} // namespace bundra::cli
