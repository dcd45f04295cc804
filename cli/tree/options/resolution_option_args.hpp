#pragma once

#include "cli/parser/command.hpp"
#include "cli/parser/matches.hpp"
#include "cli/parser/parse_error.hpp"
#include "core/operations/lock/resolution_options.hpp"

#include <expected>
#include <string>
#include <vector>

namespace bundra::cli {

// The record the options are read into; the package operations define it.
using operations::ResolutionOptions;

// Adds the group and its four arguments, global below the command, under "Resolution
// options". Reads `BUNDRA_INDEX` and `BUNDRA_DEFAULT_INDEX` now.
Command& define_resolution_options(Command& command);

std::expected<ResolutionOptions, ParseError> parse_resolution_options(Matches& matches);

} // namespace bundra::cli
