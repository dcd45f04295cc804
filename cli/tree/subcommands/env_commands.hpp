#pragma once

#include "cli/parser/command.hpp"
#include "cli/parser/matches.hpp"
#include "cli/parser/parse_error.hpp"
#include "cli/tree/options/install_options.hpp"
#include "cli/tree/options/resolution_option_args.hpp"
#include "cli/tree/options/sources_options.hpp"
#include "platform/iri/iri.hpp"
#include "platform/semver/version_req.hpp"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace bundra::cli {

struct EnvInstall {
    platform::iri::Iri iri;
    // Interpreted by the command body, not while parsing.
    std::optional<std::string> version;
    std::optional<std::filesystem::path> path;
    InstallOptions install_options;
    ResolutionOptions resolution_options;
};

struct EnvUninstall {
    platform::iri::Iri iri;
    std::optional<std::string> version;
};

struct EnvList {};

struct EnvSources {
    platform::iri::Iri iri;
    std::optional<platform::semver::VersionReq> version;
    SourcesOptions sources_options;
};

// The nested command of `env`.
using EnvCommand = std::variant<EnvInstall, EnvUninstall, EnvList, EnvSources>;

// Appends `install`, `uninstall`, `list` and `sources`; a nested command stays optional.
Command& define_env_commands(Command& env);

bool is_env_subcommand_name(std::string_view name);

std::expected<EnvCommand, ParseError> parse_env_command(Matches& matches);

} // namespace bundra::cli
