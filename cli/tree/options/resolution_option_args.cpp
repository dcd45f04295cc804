#include "cli/tree/options/resolution_option_args.hpp"

#include "cli/tree/arg_builders.hpp"
#include "cli/tree/matches_reader.hpp"
#include "cli/tree/site_addresses.hpp"

#include <fmt/format.h>

namespace bundra::cli {

namespace {

constexpr const char* heading = "Resolution options";

constexpr const char* index_help =
    "Comma-delimited list of index URLs to use when resolving\n"
    "project(s) and/or their dependencies, in addition to the default indexes.\n"
    "An index URL may be a URL template with a `{path}` or `{path_raw}`\n"
    "placeholder. `{path}` is replaced by the percent-encoded relative index\n"
    "path (`/` becomes `%2F`), e.g. for the GitLab repository files API:\n"
    "`https://gitlab.example.com/api/v4/projects/123/repository/files/{path}/raw?ref=main`\n"
    "`{path_raw}` keeps `/` literal, for hosts that accept ordinary path\n"
    "segments but need a suffix or query string after the path.";

std::string default_index_help() {
    return fmt::format("Comma-delimited list of URLs to use as default index\n"
                       "URLs. Default indexes are tried after other indexes\n"
                       "(default `{}`). Accepts URL templates like --index.",
                       builtin_default_index_url());
}

// Any number of values per occurrence, split at commas, accumulated over occurrences.
Arg index_list(std::string id, std::string help, std::string variable) {
    Arg arg = option_arg(std::move(id), std::move(help));
    arg.action(ArgAction::Append).num_args(0, ValueRange::unbounded).value_delimiter(',').env(std::move(variable));
    return arg;
}

Arg resolution(Arg arg) {
    arg.global().help_heading(heading);
    return arg;
}

} // namespace

Command& define_resolution_options(Command& command) {
    command.group(ArgGroup("ResolutionOptions").args({"index", "default_index", "no_index", "include_std"}).multiple());
    command.arg(resolution(index_list("index", index_help, "BUNDRA_INDEX")));
    command.arg(resolution(index_list("default_index", default_index_help(), "BUNDRA_DEFAULT_INDEX")));
    command.arg(
        resolution(flag_arg("no_index", "Do not use any index when resolving project(s) and/or their dependencies")
                       .conflicts_with("index")
                       .conflicts_with("default_index")));
    command.arg(resolution(
        flag_arg("include_std", "Don't ignore KerML/SysML v2 standard libraries if specified as dependencies")));
    return command;
}

std::expected<ResolutionOptions, ParseError> parse_resolution_options(Matches& matches) {
    MatchesReader read(matches);
    ResolutionOptions options{
        .index = read.all<std::string>("index"),
        .default_index = read.all<std::string>("default_index"),
        .no_index = read.flag("no_index"),
        .include_std = read.flag("include_std"),
    };
    return read.finish(std::move(options));
}

} // namespace bundra::cli
