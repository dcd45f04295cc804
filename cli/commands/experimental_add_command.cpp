/*
 * Adds a usage of a local project, given as a directory or an archive, to the current project. The
 * locator is made canonical, expressed relative to the current project and joined with the
 * publisher and name read from the target. The finished usage goes to the shared step that adds it
 * and locks again, so a target that fails a check ends the command before that step.
 */
#include "cli/commands/add_command.hpp"

#include "cli/commands/cli_error.hpp"
#include "cli/commands/usage_addition.hpp"
#include "core/project/local_kpar_project.hpp"
#include "core/project/relative_path_between.hpp"
#include "platform/error/internal_error.hpp"
#include "platform/fs/fs_ops.hpp"

namespace bundra::cli {
namespace {

using Usage = model::InterchangeProjectUsageRaw;

// The used project's information, read from a directory or an archive.
std::expected<std::optional<model::InterchangeProjectInfoRaw>, platform::ErrorPtr>
read_target_info(const std::string& path, bool archive) {
    // Both branches keep two outcomes apart: a failed read is an error, while a project without
    // information comes back as an empty optional for the caller to judge.
    if (archive) {
        auto info = project::LocalKparProject(path).read_info();
        if (!info) return std::unexpected(platform::error_ptr(std::move(info.error())));
        return std::move(*info);
    }
    auto info = project::LocalSrcProject::at(path).read_info();
    if (!info) return std::unexpected(platform::error_ptr(std::move(info.error())));
    return std::move(*info);
}

// A usage that names the project at `locator` by its path relative to the current project.
std::expected<Usage, platform::ErrorPtr> path_usage(const std::string& locator, bool archive,
                                                    const std::string& project_dir) {
    // Links and relative parts have to be resolved before the two paths are compared. With the
    // project at `/w/app`, `../lib` typed there becomes `/w/lib`, which is again `../lib` as seen
    // from the project.
    auto canonical = platform::fs::fs_canonicalize(locator);
    if (!canonical) return std::unexpected(platform::error_ptr(std::move(canonical.error())));
    auto relative = project::relative_path_between(*canonical, project_dir);
    if (!relative) return std::unexpected(platform::error_ptr(std::move(relative.error())));
    auto info = read_target_info(*canonical, archive);
    if (!info) return std::unexpected(std::move(info.error()));
    if (!*info) return std::unexpected(platform::error_ptr(CliError(CliError::MissingProject{*canonical})));
    // The publisher is optional in a project's own information but required here, because both
    // kinds of usage store it beside the name.
    if (!(*info)->publisher)
        return std::unexpected(platform::error_ptr(CliError(CliError::MissingPublisherForUsage{*canonical})));
    if (archive) return Usage{Usage::KparPath{std::move(*relative), *(*info)->publisher, (*info)->name}};
    return Usage{Usage::Directory{std::move(*relative), *(*info)->publisher, (*info)->name}};
}

} // namespace

CliResult cli_experimental_add_command(const ExperimentalAdd& args, config::Config config, operations::RunContext context,
                                       const operations::RunResources& resources) {
    if (!context.project) return std::unexpected(platform::error_ptr(CliError(CliError::MissingProjectCurrentDir{})));
    const bool archive = args.locator.kpar_path.has_value();
    // Only the absence of both is caught here. With both set the archive would win, a case
    // cli_experimental_command rules out beforehand.
    if (!archive && !args.locator.dir)
        throw platform::InternalError("exactly one of `dir` and `kpar_path` is required");
    const std::string locator = archive ? args.locator.kpar_path->string() : args.locator.dir->string();
    auto usage = path_usage(locator, archive, context.project->project_path);
    if (!usage) return std::unexpected(std::move(usage.error()));
    // The context is moved only now, since building the usage still reads the project path from
    // it.
    return add_usage_and_relock({*usage, false, args.flags, args.resolution_options, config},
                                std::move(context), resources);
}

} // namespace bundra::cli
