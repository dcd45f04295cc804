#pragma once

#include "cli/parser/command.hpp"
#include "cli/parser/matches.hpp"
#include "cli/parser/parse_error.hpp"

#include <expected>
#include <optional>
#include <string>

namespace bundra::cli {

// The options every invocation accepts, wherever they stand on the line.
struct GlobalOptions {
    bool verbose = false;
    bool quiet = false;
    bool no_config = false;
    std::optional<std::string> config_file;
    // Never present once parsing succeeded: the help flag ends the parse with the help.
    std::optional<bool> help;
    friend bool operator==(const GlobalOptions&, const GlobalOptions&) = default;
};

// Adds the group and its five global arguments under "Global options". Reads
// `BUNDRA_NO_CONFIG` and `BUNDRA_CONFIG_FILE` now.
Command& define_global_options(Command& command);

std::expected<GlobalOptions, ParseError> parse_global_options(Matches& matches);

} // namespace bundra::cli
