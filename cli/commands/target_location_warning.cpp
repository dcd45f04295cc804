/*
 * Looks for a project and a workspace around a target path and logs a warning for each one found.
 * The roots come either from the run's context or from a fresh search that starts at the target,
 * and both routes fill the same pair of optional paths. A target inside both gets two warnings,
 * and neither counts as a failure.
 */
#include "cli/commands/target_location_warning.hpp"
#include "cli/commands/log_targets.hpp"
#include "core/config/workspace_file_error.hpp"

#include "core/config/discovery.hpp"
#include "core/model/relative_path.hpp"
#include "platform/log/logger.hpp"

namespace bundra::cli {
namespace {

// Either path is empty when nothing of that kind encloses the target.
struct EnclosingRoots {
    std::optional<std::string> project;
    std::optional<std::string> workspace;
};

std::expected<EnclosingRoots, platform::ErrorPtr> discover_enclosing_roots(std::string_view target) {
    auto project = config::discover_project(target);
    if (!project) return std::unexpected(platform::make_error<platform::fs::FsIoError>(std::move(project.error())));
    auto workspace = config::discover_workspace(target);
    if (!workspace) return std::unexpected(platform::make_error<config::WorkspaceFileError>(std::move(workspace.error())));
    EnclosingRoots roots{std::move(*project), std::nullopt};
    // Discovery can succeed and still find no workspace, so the inner optional is tested before
    // its root is taken.
    if (*workspace) roots.workspace = std::move((*workspace)->root);
    return roots;
}

} // namespace

std::expected<void, platform::ErrorPtr> warn_if_inside_project_or_workspace(std::string_view target,
                                                                            const operations::RunContext& context) {
    EnclosingRoots roots;
    // A plain relative path starts from the current directory, so what the run found from there
    // serves for it too; an absolute path such as `/tmp/demo` has to be searched from itself.
    if (model::check_unix_relative_path(target, model::RelativePathCheckMode{.allow_directory = true})) {
        if (context.project) roots.project = context.project->project_path;
        if (context.workspace) roots.workspace = context.workspace->root;
    } else {
        auto discovered = discover_enclosing_roots(target);
        if (!discovered) return std::unexpected(std::move(discovered.error()));
        roots = std::move(*discovered);
    }
    if (roots.project)
        platform::log::warn(log_targets::init,
                            "found an existing project in one of target path's parent\n         directories `{}`",
                            *roots.project);
    if (roots.workspace)
        platform::log::warn(log_targets::init,
                            "found an existing workspace in one of target path's parent\n         directories "
                            "`{}`;\nyou may want to add this project to the workspace",
                            *roots.workspace);
    return {};
}

} // namespace bundra::cli
