#pragma once

#include "cli/parser/command.hpp"

namespace bundra::cli {

// Describing and editing a project, listing sources, the project root and the experimental
// commands (which require a nested command and show their help when given alone).
Command info_command();
Command sources_command();
Command print_root_command();
Command experimental_command();

} // namespace bundra::cli
