#include "cli/commands/lock_command.hpp"

#include "core/lock/lockfile_io.hpp"
#include "core/lock/lockfile_writer.hpp"
#include "core/operations/lock/project_lock.hpp"
#include "core/operations/provided_projects.hpp"

namespace bundra::cli {

std::expected<lock::Lock, platform::ErrorPtr> write_project_lock(const operations::LockRequest& request,
                                                                 const operations::LockServices& services) {
    auto canonical = operations::lock_project_under(request, services);
    if (!canonical) return canonical;
    auto text = lock::lock_to_toml(*canonical);
    if (!text) return std::unexpected(platform::make_error<lock::LockWriteError>(std::move(text.error())));
    if (auto written = lock::write_lockfile_text(request.project_root, *text); !written)
        return std::unexpected(platform::make_error<platform::fs::FsIoError>(std::move(written.error())));
    return canonical;
}

CliResult cli_lock_project_command(const command_args::Lock& lock, const config::Config& config,
                                   const operations::RunContext& context, const operations::RunResources& resources) {
    if (!context.project)
        return cli_failure(
            "not inside a project - neither current nor any of the parent directories contain a SysML v2 "
            "or KerML project");
    const auto provided = operations::provided_projects_table(lock.resolution_options.include_std);
    auto locked = write_project_lock({lock.resolution_options, config, context.project->project_path,
                                      operations::workspace_iris_of_current_project(context)},
                                     {context, resources, provided});
    if (!locked) return std::unexpected(std::move(locked.error()));
    return {};
}

} // namespace bundra::cli
