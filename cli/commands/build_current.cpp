/*
 * Chooses what `build` builds and where the archive goes, then hands over to the build functions.
 * A current project wins over a workspace, and having neither is an error. Default output
 * directories are created first, so that the build finds them in place.
 */
#include "cli/commands/build_current.hpp"

#include "cli/commands/build_command.hpp"
#include "cli/commands/build_output_path.hpp"
#include "cli/commands/cli_error.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"

namespace bundra::cli {
namespace {

// Creates `dir` (one level) unless it is a directory already.
CliResult ensure_directory(const std::string& dir) {
    // A failed check is returned as an error and not taken as a missing directory.
    auto is_dir = platform::fs::fs_is_dir(dir);
    if (!is_dir) return std::unexpected(platform::error_ptr(std::move(is_dir.error())));
    if (*is_dir) return {};
    if (auto created = platform::fs::fs_create_dir(dir); !created)
        return std::unexpected(platform::error_ptr(std::move(created.error())));
    return {};
}

CliResult build_workspace(const command_args::Build& build, const config::LocalWorkspace& workspace) {
    // For a workspace the path names a directory, and a given one is created just like the default
    // `output` under the root.
    const std::string output_dir = build.path ? build.path->string() : platform::fs::join(workspace.root, "output");
    if (auto ready = ensure_directory(output_dir); !ready) return ready;
    return cli_build_workspace(output_dir, build.build_options, workspace);
}

CliResult build_project(const command_args::Build& build, const operations::RunContext& context) {
    const project::LocalSrcProject& project = *context.project;
    // For a project the path names the archive itself and is passed on as it is, without creating
    // its parent directory.
    if (build.path) return cli_build_project(build.path->string(), build.build_options, project);
    std::optional<std::string> workspace_root;
    if (context.workspace) workspace_root = context.workspace->root;
    // The project's own path is also the base, so outside a workspace the archive lands in the
    // project's `output` directory.
    auto output = default_build_output_path(project.project_path, workspace_root, project.project_path);
    if (!output) return std::unexpected(platform::error_ptr(std::move(output.error())));
    if (const auto parent = platform::fs::parent(*output); parent && !parent->empty())
        if (auto ready = ensure_directory(std::string(*parent)); !ready) return ready;
    return cli_build_project(std::move(*output), build.build_options, project);
}

} // namespace

CliResult cli_build_current(const command_args::Build& build, const operations::RunContext& context) {
    // A project inside a workspace has both set; testing the project first builds just that one.
    if (context.project) return build_project(build, context);
    if (context.workspace) return build_workspace(build, *context.workspace);
    return std::unexpected(platform::error_ptr(CliError(CliError::MissingProjectCurrentDir{})));
}

} // namespace bundra::cli
