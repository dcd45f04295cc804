/*
 * Declares the options that choose what a source listing includes, a function that takes the
 * command to define them on, and one that reads them back or gives a parse error.
 */
#pragma once

#include "bundra/cli/command.hpp"
#include "bundra/cli/matches.hpp"
#include "bundra/cli/parse_error.hpp"
#include "bundra/cli/tree/values/value_choices.hpp"

#include <expected>

namespace bundra::cli {

// Which sources a source listing includes.
struct SourcesOptions {
    DependencyScope deps = DependencyScope::Deps;
    bool only_deps = false;
    friend bool operator==(const SourcesOptions&, const SourcesOptions&) = default;
};

Command& define_sources_options(Command& command);

std::expected<SourcesOptions, ParseError> parse_sources_options(Matches& matches);

} // namespace bundra::cli
