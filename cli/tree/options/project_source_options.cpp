#include "cli/tree/options/project_source_options.hpp"

#include "cli/tree/arg_builders.hpp"
#include "cli/tree/matches_reader.hpp"
#include "cli/tree/values/iri_value_parsers.hpp"

namespace bundra::cli {

namespace {

// Every source option is a member of "source", which admits one of them.
Arg source_option(std::string id, bool is_url, std::string help) {
    Arg arg = option_arg(std::move(id), std::move(help));
    arg.value_name(is_url ? "URL" : "PATH").value_parser(is_url ? iri_value_parser() : path_parser()).group("source");
    return arg;
}

Arg source_path(std::string id, std::string help) { return source_option(std::move(id), false, std::move(help)); }
Arg source_url(std::string id, std::string help) { return source_option(std::move(id), true, std::move(help)); }

} // namespace

Command& define_project_source_options(Command& command) {
    command.group(ArgGroup("ProjectSourceOptions")
                      .args({"from_path", "from_url", "as_editable", "as_local_src", "as_local_kpar", "as_remote_src",
                             "as_remote_kpar", "as_remote_git"})
                      .multiple());
    command.arg(source_path("from_path", "Add usage as a local interchange project at PATH and\nupdate configuration "
                                         "file attempting to guess the\nsource from the PATH"));
    command.arg(source_url("from_url", "Add usage as a remote interchange project at URL and\nupdate configuration "
                                       "file attempting to guess the\nsource from the URL"));
    command.arg(source_path("as_editable", "Add usage as an editable interchange project at PATH and\nupdate "
                                           "configuration file with appropriate source"));
    command.arg(source_path("as_local_src", "Add usage as a local interchange project at PATH and\nupdate "
                                            "configuration file with appropriate source"));
    command.arg(source_path("as_local_kpar", "Add usage as a local interchange project archive at PATH\nand update "
                                             "configuration file with appropriate source"));
    command.arg(source_url("as_remote_src", "Add usage as a remote interchange project at URL and\nupdate "
                                            "configuration file with appropriate source"));
    command.arg(source_url("as_remote_kpar", "Add usage as a remote interchange project archive at URL\nand update "
                                             "configuration file with appropriate source"));
    command.arg(source_url("as_remote_git", "Add usage as a remote git interchange project at URL and\nupdate "
                                            "configuration file with appropriate source"));
    return command;
}

std::expected<ProjectSourceOptions, ParseError> parse_project_source_options(Matches& matches) {
    using platform::iri::Iri;
    using std::filesystem::path;
    MatchesReader read(matches);
    ProjectSourceOptions options{
        .from_path = read.one<path>("from_path"),
        .from_url = read.one<Iri>("from_url"),
        .as_editable = read.one<path>("as_editable"),
        .as_local_src = read.one<path>("as_local_src"),
        .as_local_kpar = read.one<path>("as_local_kpar"),
        .as_remote_src = read.one<Iri>("as_remote_src"),
        .as_remote_kpar = read.one<Iri>("as_remote_kpar"),
        .as_remote_git = read.one<Iri>("as_remote_git"),
    };
    return read.finish(std::move(options));
}

} // namespace bundra::cli
