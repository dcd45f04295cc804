/*
 * Adds files to the current project's sources or drops them from it. Both commands require a
 * project, turn the typed paths into project paths, and only then hand the whole list to the
 * operation, so one bad path stops the command before any change.
 */
#include "cli/commands/source_edit_commands.hpp"

#include "cli/commands/cli_error.hpp"
#include "cli/commands/source_paths.hpp"
#include "core/operations/usage/exclude_sources.hpp"
#include "core/operations/usage/include_sources.hpp"

namespace bundra::cli {
namespace {

CliResult missing_project() { return std::unexpected(platform::error_ptr(CliError(CliError::MissingProjectCurrentDir{}))); }

} // namespace

CliResult cli_include_command(const command_args::Include& include, const operations::RunContext& context) {
    // This test must come first: project_source_paths dereferences context.project.
    if (!context.project) return missing_project();
    const auto paths = project_source_paths(include.paths, context, SourcePathCheck::ExistingFile);
    if (!paths) return std::unexpected(paths.error());
    // no_index_symbols is negated because the operation takes the positive sense.
    if (auto included = bundra::operations::include_sources(*context.project, *paths, include.compute_checksum,
                                                          !include.no_index_symbols);
        !included)
        return std::unexpected(platform::error_ptr(std::move(included.error())));
    return {};
}

CliResult cli_exclude_command(const command_args::Exclude& exclude, const operations::RunContext& context) {
    if (!context.project) return missing_project();
    // AnyPath lets a file already deleted from disk still be dropped.
    const auto paths = project_source_paths(exclude.paths, context, SourcePathCheck::AnyPath);
    if (!paths) return std::unexpected(paths.error());
    if (auto excluded = bundra::operations::exclude_sources(*context.project, *paths); !excluded)
        return std::unexpected(platform::error_ptr(std::move(excluded.error())));
    return {};
}

} // namespace bundra::cli
