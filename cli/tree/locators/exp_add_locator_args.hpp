#pragma once

#include "cli/parser/command.hpp"
#include "cli/parser/matches.hpp"
#include "cli/parser/parse_error.hpp"

#include <expected>
#include <filesystem>
#include <optional>

namespace bundra::cli {

// The project that `experimental add` uses: a directory or a `.kpar` archive, exactly one.
struct ExpAddProjectLocatorArgs {
    std::optional<std::filesystem::path> dir;
    std::optional<std::filesystem::path> kpar_path;
    friend bool operator==(const ExpAddProjectLocatorArgs&, const ExpAddProjectLocatorArgs&) = default;
};

Command& define_exp_add_locator_args(Command& command);

std::expected<ExpAddProjectLocatorArgs, ParseError> parse_exp_add_locator_args(Matches& matches);

} // namespace bundra::cli
