#pragma once

#include "cli/parser/command.hpp"
#include "cli/parser/matches.hpp"
#include "cli/parser/parse_error.hpp"
#include "platform/iri/iri.hpp"

#include <expected>
#include <filesystem>
#include <optional>

namespace bundra::cli {

// The project that `add` uses: an IRI (a `<publisher>/<name>` shorthand already expanded) or
// a path. Exactly one is present after a successful parse.
struct AddProjectLocatorArgs {
    std::optional<platform::iri::Iri> iri;
    std::optional<std::filesystem::path> path;
    friend bool operator==(const AddProjectLocatorArgs&, const AddProjectLocatorArgs&) = default;
};

// The usage that `remove` removes, in the same two forms.
using RemoveProjectLocatorArgs = AddProjectLocatorArgs;

Command& define_add_locator_args(Command& command);
Command& define_remove_locator_args(Command& command);

// Reads both locators; the group rules have already refused any other combination.
std::expected<AddProjectLocatorArgs, ParseError> parse_add_locator_args(Matches& matches);

} // namespace bundra::cli
