#pragma once

#include "cli/tree/subcommands/info_command.hpp"

namespace bundra::cli {

// The `--numbered` switch of the field commands that list several values (maintainer, topic,
// usage, index, checksum); false for every other field.
bool info_command_numbered(const InfoCommand& command);

} // namespace bundra::cli
