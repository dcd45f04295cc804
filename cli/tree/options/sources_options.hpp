#pragma once

#include "cli/parser/command.hpp"
#include "cli/parser/matches.hpp"
#include "cli/parser/parse_error.hpp"
#include "cli/tree/values/value_choices.hpp"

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
