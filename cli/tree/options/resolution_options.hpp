#pragma once

#include "cli/parser/command.hpp"
#include "cli/parser/matches.hpp"
#include "cli/parser/parse_error.hpp"

#include <expected>
#include <string>
#include <vector>

namespace bundra::cli {

// Where projects and their dependencies are looked up.
struct ResolutionOptions {
    std::vector<std::string> index;
    std::vector<std::string> default_index;
    bool no_index = false;
    bool include_std = false;
    friend bool operator==(const ResolutionOptions&, const ResolutionOptions&) = default;
};

// Adds the group and its four arguments, global below the command, under "Resolution
// options". Reads `BUNDRA_INDEX` and `BUNDRA_DEFAULT_INDEX` now.
Command& define_resolution_options(Command& command);

std::expected<ResolutionOptions, ParseError> parse_resolution_options(Matches& matches);

} // namespace bundra::cli
