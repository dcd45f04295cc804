#include "cli/commands/build_command.hpp"

#include "cli/commands/log_targets.hpp"
#include "core/operations/build/build_project_kpar.hpp"
#include "platform/log/logger.hpp"

namespace bundra::cli {
// The archive is built beside the output path and moved onto it only when complete, so a failed
// build has nothing of its own to remove, and an archive from an earlier run stays as it was.
CliResult cli_build_project(std::string output_path, const operations::KparBuildOptions& options,
                            project::LocalSrcProject project) {
    auto built = bundra::operations::build_project_kpar(project, output_path, options);
    if (built) return {};
    if (std::holds_alternative<bundra::operations::KparBuildError::PathUsage>(built.error().variant()))
        return cli_failure(built.error().message() + "\nto build anyway, pass `--allow-path-usage`");
    return std::unexpected(platform::error_ptr(std::move(built.error())));
}

CliResult cli_build_workspace(const std::string& output_dir, const operations::KparBuildOptions& options,
                            const config::LocalWorkspace& workspace) {
    platform::log::warn(log_targets::build,
                        "Workspaces are an experimental feature\nand their behavior may change even with minor\n"
                        "releases. For the status of this feature, see\n{}.",
                        BUNDRA_WORKSPACE_STATUS_URL);
    auto built = bundra::operations::build_workspace_kpars(workspace.root, workspace.info, output_dir, options);
    if (!built) return std::unexpected(platform::error_ptr(std::move(built.error())));
    return {};
}

} // namespace bundra::cli
