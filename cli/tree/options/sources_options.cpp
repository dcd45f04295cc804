#include "cli/tree/options/sources_options.hpp"

#include "cli/tree/arg_builders.hpp"
#include "cli/tree/matches_reader.hpp"

namespace bundra::cli {

Command& define_sources_options(Command& command) {
    command.group(ArgGroup("SourcesOptions").args({"deps", "only_deps"}).multiple());
    command.arg(option_arg("deps", "Do not include sources for dependencies")
                    .default_value(value_text(DependencyScope::Deps))
                    .value_parser(parse_cli_enum_value<DependencyScope>()));
    command.arg(flag_arg("only_deps", "Only include sources for dependencies, not the project's own sources"));
    return command;
}

std::expected<SourcesOptions, ParseError> parse_sources_options(Matches& matches) {
    MatchesReader read(matches);
    SourcesOptions options{
        .deps = read.required<DependencyScope>("deps"),
        .only_deps = read.flag("only_deps"),
    };
    return read.finish(options);
}

} // namespace bundra::cli
