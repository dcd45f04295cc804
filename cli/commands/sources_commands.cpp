/*
 * Lists the source files of a project and, on request, of its dependencies, either for the current
 * project or for one installed in the local environment. Both commands print the project's own
 * paths unless only dependencies are wanted, then solve its usages against the environment and
 * print each dependency in turn. Output already printed stays when a later step fails.
 */
#include "cli/commands/sources_commands.hpp"

#include "cli/commands/cli_error.hpp"
#include "cli/commands/command_error.hpp"
#include "cli/commands/log_targets.hpp"
#include "cli/output/stdout_print.hpp"
#include "core/config/project_write_roots.hpp"
#include "core/env/env_entry_queries.hpp"
#include "core/model/local_src_project_files.hpp"
#include "core/model/project_info_conversion.hpp"
#include "core/operations/sources/env_dependency_projects.hpp"
#include "core/operations/sources/list_project_sources.hpp"

#include "platform/log/logger.hpp"
#include "platform/semver/version.hpp"
#include "platform/text/control_escape.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <span>

namespace bundra::cli {

namespace {

using bundra::operations::DependencyScope;

// One path per line: a control character in a path from a project's files is shown escaped, so
// that no path can forge a line of the listing.
void print_paths(const std::vector<std::string>& paths) {
    // Built up whole and printed in one call; an empty list passes on an empty text.
    std::string text;
    for (const std::string& path : paths)
        text += platform::text::escape_control_characters(path) + "\n";
    print_stdout(text);
}

// Prints the paths of one project's sources, one per line.
CliResult print_project_sources(const project::LocalSrcProject& project) {
    auto paths = bundra::operations::list_project_sources(project);
    if (!paths) return command_failure_from(paths.error());
    print_paths(*paths);
    return {};
}

// The checked usages of a project, which must have its `.project.json`.
std::expected<std::vector<model::InterchangeProjectUsage>, platform::ErrorPtr>
project_usages(const project::LocalSrcProject& project) {
    auto info = model::local_project_read_info(project, config::project_write_roots);
    // Two distinct failures: reading went wrong, or it succeeded and found no project information.
    if (!info) return command_failure_from(info.error());
    if (!*info) return command_failure("project is missing project information");
    // The raw form becomes the checked one here, so information that does not convert fails before
    // any solving.
    auto checked = model::project_info_from_raw(**info);
    if (!checked) return command_failure_from(checked.error());
    // Moved out because checked is local and only its usages are needed.
    return std::move(checked->usage);
}

// Prints the sources of the projects the usages solve to, project after project.
CliResult print_dependency_sources(std::vector<model::InterchangeProjectUsage> usages,
                                   const std::optional<env::LocalDirectoryEnvironment>& environment,
                                   DependencyScope scope) {
    auto projects = bundra::operations::env_dependency_projects(std::move(usages), environment, scope);
    if (!projects) return command_failure_from(projects.error());
    // Project after project, so that what was listed before a failure stays printed.
    for (const auto& dependency : *projects) {
        // The span wraps a single dependency, so each call lists one project and its paths are
        // printed before the next is listed.
        auto paths = bundra::operations::list_dependency_sources(scope, std::span(&dependency, 1));
        if (!paths) return command_failure_from(paths.error());
        print_paths(*paths);
    }
    return {};
}

// The installed project of the IRI that the requirement accepts: the first entry without one.
std::expected<project::LocalSrcProject, platform::ErrorPtr>
chosen_env_project(const env::LocalDirectoryEnvironment& environment, const std::string& iri,
                   const std::optional<platform::semver::VersionReq>& requirement) {
    for (const env::EnvProject& entry : environment.manifest.project) {
        if (std::ranges::find(entry.identifiers, iri) == entry.identifiers.end()) continue;
        project::LocalSrcProject candidate = env::env_entry_path(environment, entry);
        // Without a requirement the first match wins and its project information is not read.
        if (!requirement) return candidate;
        auto info = model::local_project_read_info(candidate, config::project_write_roots);
        if (!info) return command_failure_from(info.error());
        // An entry without project information has no version to compare, so the search goes on,
        // whereas a read error ends it.
        if (!*info) continue;
        auto version = platform::semver::Version::parse((*info)->version);
        if (!version) {
            platform::log::debug(log_targets::sources,
                                 "ignoring env project `{}` because it has invalid semver version:\n{}", (*info)->name,
                                 version.error().message());
            // An unparsable version rules out this entry only; a later one may still match.
            continue;
        }
        // Manifest order decides, not the highest version: if the requirement accepts 1.2 and up
        // and the entries are 1.1.0, 1.3.0 and 1.4.0, the result is 1.3.0.
        if (requirement->matches(*version)) return candidate;
    }
    if (!requirement) return command_failure(fmt::format("unable to find project `{}` in local environment", iri));
    return command_failure(
        fmt::format("unable to find project `{}` ({}) in local environment", iri, requirement->to_string()));
}

} // namespace

CliResult cli_project_sources_command(const command_args::Sources& args, operations::RunContext context) {
    if (!context.project) return command_failure_from(CliError(CliError::MissingProjectCurrentDir{}));
    // Read before anything is printed, so a project without readable information fails with no
    // output, even when the scope asks for no dependencies.
    auto usages = project_usages(*context.project);
    if (!usages) return std::unexpected(usages.error());
    const SourcesOptions& options = args.sources_options;
    if (!options.only_deps) {
        if (auto printed = print_project_sources(*context.project); !printed) return printed;
    }
    if (options.deps == DependencyScope::None) return {};
    return print_dependency_sources(std::move(*usages), context.env, options.deps);
}

CliResult cli_sources_command(const EnvSources& args, std::optional<env::LocalDirectoryEnvironment> env) {
    if (!env) return command_failure("unable to identify local environment");
    auto project = chosen_env_project(*env, args.iri.as_str(), args.version);
    if (!project) return std::unexpected(project.error());
    const SourcesOptions& options = args.sources_options;
    if (!options.only_deps) {
        if (auto printed = print_project_sources(*project); !printed) return printed;
    }
    if (options.deps == DependencyScope::None) return {};
    // Read only when dependencies are wanted, unlike in cli_project_sources_command, so a failure
    // here can follow the project's own paths in the output.
    auto usages = project_usages(*project);
    if (!usages) return std::unexpected(usages.error());
    return print_dependency_sources(std::move(*usages), env, options.deps);
}

} // namespace bundra::cli
