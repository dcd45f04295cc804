#pragma once

#include "cli/parser/command.hpp"
#include "cli/parser/matches.hpp"
#include "cli/parser/parse_error.hpp"

#include <expected>

namespace bundra::cli {

// How `env install` treats what is already installed, and whether it installs dependencies.
struct InstallOptions {
    bool allow_overwrite = false;
    bool allow_multiple = false;
    bool no_deps = false;
    friend bool operator==(const InstallOptions&, const InstallOptions&) = default;
};

Command& define_install_options(Command& command);

std::expected<InstallOptions, ParseError> parse_install_options(Matches& matches);

} // namespace bundra::cli
