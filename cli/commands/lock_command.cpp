/*
 * Locks the current project with a request assembled from the command's resolution options, the
 * configuration, the project path and the workspace's IRIs. A run outside a project is refused
 * before anything is built, which also makes the later dereference of `context.project` valid. The
 * written lock is dropped; only success or the error is passed on.
 */
#include "cli/commands/lock_command.hpp"

#include "core/operations/lock/project_lock.hpp"
#include "core/operations/provided_projects.hpp"

namespace bundra::cli {

CliResult cli_lock_project_command(const command_args::Lock& lock, const config::Config& config,
                                   const operations::RunContext& context, const operations::RunResources& resources) {
    if (!context.project)
        return cli_failure(
            "not inside a project - neither current nor any of the parent directories contain a SysML v2 "
            "or KerML project");
    const auto provided = operations::provided_projects_table(lock.resolution_options.include_std);
    auto locked = operations::write_project_lock({lock.resolution_options, config, context.project->project_path,
                                                  operations::workspace_iris_of_current_project(context)},
                                                 {context, resources, provided});
    if (!locked) return std::unexpected(std::move(locked.error()));
    return {};
}

} // namespace bundra::cli
