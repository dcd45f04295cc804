#pragma once

#include "cli/parser/command.hpp"

namespace bundra::cli {

// The commands that change a project's sources and build or publish its archive.
Command include_command();
Command exclude_command();
Command build_command();
Command publish_command();

} // namespace bundra::cli
