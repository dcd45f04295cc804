/*
 * Plain records for the result of parsing one top-level command, and the variant that carries
 * whichever one was given. A record mixes values of its own with option records that several
 * commands share, such as `ResolutionOptions`, so a shared option is changed in one place.
 * Commands that have a tree of their own wrap the nested command as a field. The code holds no
 * logic: the builders declare the arguments, readers fill these fields, and a consumer dispatches
 * on the active alternative.
 */
#pragma once

#include "cli/tree/locators/add_locator_args.hpp"
#include "cli/tree/locators/clone_locator_args.hpp"
#include "cli/tree/options/project_source_options.hpp"
#include "cli/tree/options/resolution_option_args.hpp"
#include "cli/tree/options/sources_options.hpp"
#include "cli/tree/options/usage_change_flags.hpp"
#include "cli/tree/subcommands/auth_commands.hpp"
#include "cli/tree/subcommands/env_commands.hpp"
#include "cli/tree/subcommands/experimental_commands.hpp"
#include "cli/tree/subcommands/index_commands.hpp"
#include "cli/tree/subcommands/info_command.hpp"
#include "cli/tree/values/index_location_text.hpp"
#include "cli/tree/values/value_choices.hpp"
#include "core/operations/init/init_options.hpp"
#include "core/operations/build/kpar_build_options.hpp"
#include "core/operations/sync/sync_options.hpp"
#include "platform/iri/iri.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace bundra::cli {

// The records of the top-level commands, one field per argument id.
namespace command_args {

// `publisher` is a plain string because `init_command` marks that argument as required. The other
// texts are optional, so that leaving one out stays distinct from giving it, and the documented
// defaults are not stored here.
struct Init {
    std::optional<std::string> path;
    std::optional<std::string> name;
    std::string publisher;
    std::optional<std::string> version;
    std::optional<std::string> license;
    operations::InitOptions init_options;
};

// Refused by the entry whatever its arguments: it only points the user at `init`.
struct New {
    std::vector<std::string> args;
};

// `version_constraint` stays unparsed text here. `source_options` exists on this record but not on
// `Remove`, in line with the arguments the two builders declare.
struct Add {
    AddProjectLocatorArgs locator;
    std::optional<std::string> version_constraint;
    UsageChangeFlags flags;
    ResolutionOptions resolution_options;
    ProjectSourceOptions source_options;
};

struct Remove {
    RemoveProjectLocatorArgs locator;
    UsageChangeFlags flags;
    ResolutionOptions resolution_options;
};

// `no_deps` is false when the flag is absent, which means dependencies are resolved and installed.
// An empty `target` stands for the current directory.
struct Clone {
    CloneProjectLocatorArgs locator;
    std::optional<std::filesystem::path> target;
    std::optional<std::string> version;
    bool no_deps = false;
    ResolutionOptions resolution_options;
};

// `paths` may be empty, because the list argument can be left out altogether; a consumer has to
// cope with that.
struct Include {
    std::vector<std::filesystem::path> paths;
    bool compute_checksum = false;
    bool no_index_symbols = false;
};

struct Exclude {
    std::vector<std::filesystem::path> paths;
};

struct Build {
    std::optional<std::filesystem::path> path;
    operations::KparBuildOptions build_options;
};

// `index` is not optional because the argument is required. The initializer of
// `trusted_publishing` repeats the default declared in `publish_command`, so the two need to
// change together.
struct Publish {
    std::optional<std::filesystem::path> path;
    IndexLocationText index;
    TrustedPublishingMode trusted_publishing = TrustedPublishingMode::Auto;
};

// The nested command is not optional, since `auth_command` demands a subcommand; `Index` and
// `Experimental` follow the same rule.
struct Auth {
    AuthCommand command;
};

struct Lock {
    ResolutionOptions resolution_options;
};

// Without a nested command, `env` creates the local environment.
struct Env {
    std::optional<EnvCommand> command;
};

struct Index {
    IndexCommand command;
};

struct Sync {
    ResolutionOptions resolution_options;
    operations::SyncOptions sync_options;
};

// Without a field command, `info` describes the whole project.
struct Info {
    // These three are alternative ways to name a project, kept apart so that a consumer can tell
    // which form was used. With all of them empty the current project is meant.
    std::optional<std::filesystem::path> path;
    std::optional<platform::iri::Iri> iri;
    std::optional<std::string> auto_location;
    bool no_normalise = false;
    ResolutionOptions resolution_options;
    std::optional<InfoCommand> command;
};

struct Sources {
    SourcesOptions sources_options;
};

// Empty because the command takes no arguments of its own; being the active alternative is all the
// information there is.
struct PrintRoot {};

struct Experimental {
    ExperimentalCommand command;
};

} // namespace command_args

// The top-level command that was given, in the order the commands are defined.
using Commands = std::variant<command_args::Init, command_args::New, command_args::Add, command_args::Remove, command_args::Clone,
                              command_args::Include, command_args::Exclude, command_args::Build, command_args::Publish, command_args::Auth,
                              command_args::Lock, command_args::Env, command_args::Index, command_args::Sync, command_args::Info,
                              command_args::Sources, command_args::PrintRoot, command_args::Experimental>;

} // namespace bundra::cli
