#pragma once

#include "cli/parser/command.hpp"
#include "cli/parser/matches.hpp"
#include "cli/parser/parse_error.hpp"
#include "platform/iri/iri.hpp"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace bundra::cli {

// The project that `clone` fetches: a locator tried as an IRI and otherwise taken as a path,
// an explicit IRI or an explicit path. Exactly one is present after a successful parse.
struct CloneProjectLocatorArgs {
    std::optional<std::string> auto_location;
    std::optional<platform::iri::Iri> iri;
    std::optional<std::filesystem::path> path;
    friend bool operator==(const CloneProjectLocatorArgs&, const CloneProjectLocatorArgs&) = default;
};

Command& define_clone_locator_args(Command& command);

std::expected<CloneProjectLocatorArgs, ParseError> parse_clone_locator_args(Matches& matches);

} // namespace bundra::cli
