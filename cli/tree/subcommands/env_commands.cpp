#include "cli/tree/subcommands/env_commands.hpp"

#include "cli/tree/arg_builders.hpp"
#include "cli/tree/matches_reader.hpp"
#include "cli/tree/subcommands/nested_command.hpp"
#include "cli/tree/values/iri_value_parsers.hpp"
#include "cli/tree/values/message_on_error.hpp"

namespace bundra::cli {

namespace {

using platform::iri::Iri;

Arg required_iri(std::string help) {
    return positional_arg("iri", std::move(help)).value_parser(iri_value_parser()).required();
}

Command install_command() {
    Command install("install");
    install.group(ArgGroup("Install").multiple());
    install.arg(required_iri("IRI identifying the project to be installed"));
    install.arg(positional_arg("version", "Version to be installed. Defaults to the latest version\naccording to "
                                          "SemVer 2.0; for `pkg:bundra` projects\npre-releases are ignored unless "
                                          "this names one"));
    install.arg(option_arg("path", "Path to interchange project").value_parser(path_parser()));
    define_install_options(install);
    define_resolution_options(install);
    return std::move(install.about("Install project in `.bundra`"));
}

Command uninstall_command() {
    Command uninstall("uninstall");
    uninstall.group(ArgGroup("Uninstall").args({"iri", "version"}).multiple());
    uninstall.arg(required_iri("IRI identifying the project to be uninstalled"));
    uninstall.arg(positional_arg("version", "Version to be uninstalled"));
    return std::move(uninstall.about("Uninstall project in `.bundra`"));
}

Command env_sources_command() {
    Command sources("sources");
    sources.group(ArgGroup("Sources").multiple());
    sources.arg(required_iri("IRI of the (already installed) project for which\nto enumerate source files"));
    sources.arg(positional_arg("version", "Version of project to list sources for")
                    .value_parser(parser_from_fn<platform::semver::VersionReq>([](std::string_view word) {
                        return message_on_error(platform::semver::VersionReq::parse(word));
                    })));
    define_sources_options(sources);
    return std::move(sources.about("List source files for an installed project and\n(optionally) its dependencies"));
}

std::expected<EnvCommand, ParseError> read_env_install(Matches& matches) {
    MatchesReader read(matches);
    EnvInstall install{
        .iri = read.required<Iri>("iri"),
        .version = read.one<std::string>("version"),
        .path = read.one<std::filesystem::path>("path"),
        .install_options = read.nested(parse_install_options),
        .resolution_options = read.nested(parse_resolution_options),
    };
    return read.finish<EnvCommand>(std::move(install));
}

std::expected<EnvCommand, ParseError> read_env_uninstall(Matches& matches) {
    MatchesReader read(matches);
    EnvUninstall uninstall{.iri = read.required<Iri>("iri"), .version = read.one<std::string>("version")};
    return read.finish<EnvCommand>(std::move(uninstall));
}

std::expected<EnvCommand, ParseError> read_env_sources(Matches& matches) {
    MatchesReader read(matches);
    EnvSources sources{
        .iri = read.required<Iri>("iri"),
        .version = read.one<platform::semver::VersionReq>("version"),
        .sources_options = read.nested(parse_sources_options),
    };
    return read.finish<EnvCommand>(std::move(sources));
}

std::expected<EnvCommand, ParseError> read_env_list(Matches&) { return EnvList{}; }

const NestedReaders<EnvCommand>& env_readers() {
    static const NestedReaders<EnvCommand> readers{
        {"install", read_env_install},
        {"uninstall", read_env_uninstall},
        {"list", read_env_list},
        {"sources", read_env_sources},
    };
    return readers;
}

} // namespace

Command& define_env_commands(Command& env) {
    env.subcommand(install_command());
    env.subcommand(uninstall_command());
    env.subcommand(Command("list").about("List projects installed in `.bundra`"));
    env.subcommand(env_sources_command());
    return env;
}

bool is_env_subcommand_name(std::string_view name) { return has_reader(env_readers(), name); }

std::expected<EnvCommand, ParseError> parse_env_command(Matches& matches) {
    return read_nested_command(matches, env_readers());
}

} // namespace bundra::cli
