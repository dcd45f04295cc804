#include "cli/commands/lock_command.hpp"

#include "core/lock/lockfile_io.hpp"
#include "core/lock/lockfile_writer.hpp"
#include "core/operations/lock/project_lock.hpp"
#include "core/operations/provided_projects.hpp"

namespace bundra::cli {

std::expected<lock::Lock, platform::ErrorPtr>
cli_lock_command(const ResolutionOptions& options, const config::Config& config, const std::string& project_root,
                 const operations::RunContext& context, const operations::RunResources& resources) {
    return cli_lock_command(options, config, project_root, context, resources,
                            operations::provided_projects_table(options.include_std),
                            operations::workspace_iris_of_current_project(context));
}

std::expected<lock::Lock, platform::ErrorPtr>
cli_lock_command(const ResolutionOptions& options, const config::Config& config, const std::string& project_root,
                 const operations::RunContext& context, const operations::RunResources& resources,
                 operations::ProvidedProjects provided, std::optional<std::vector<std::string>> workspace_iris,
                 lock::LockedEntryObserver* observer) {
    auto canonical = operations::lock_project_under(options, config, project_root, context, resources,
                                                    std::move(provided), std::move(workspace_iris), observer);
    if (!canonical) return canonical;
    auto text = lock::lock_to_toml(*canonical);
    if (!text) return std::unexpected(platform::make_error<lock::LockWriteError>(std::move(text.error())));
    if (auto written = lock::write_lockfile_text(project_root, *text); !written)
        return std::unexpected(platform::make_error<platform::fs::FsIoError>(std::move(written.error())));
    return canonical;
}

CliResult cli_lock_project_command(const command_args::Lock& lock, const config::Config& config,
                                   const operations::RunContext& context, const operations::RunResources& resources) {
    if (!context.project)
        return cli_failure(
            "not inside a project - neither current nor any of the parent directories contain a SysML v2 "
            "or KerML project");
    auto locked =
        cli_lock_command(lock.resolution_options, config, context.project->project_path, context, resources);
    if (!locked) return std::unexpected(std::move(locked.error()));
    return {};
}

} // namespace bundra::cli
