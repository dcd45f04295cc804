/*
 * Finds the project or the workspace that encloses a path by handing the upward walk a test for
 * each directory. The project search returns just the directory, while the workspace search goes
 * on to read the file it found there.
 */
#include "core/config/discovery.hpp"

#include "core/config/discover_upwards.hpp"
#include "core/config/log_targets.hpp"
#include "core/model/project_dir.hpp"

#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"
#include "platform/log/logger.hpp"

namespace bundra::config {

platform::fs::FsResult<std::optional<std::string>> discover_project(std::string_view start) {
    platform::log::debug(log_targets::discover, "trying to discover project in `{}`", start);
    return discover_upwards(start, [](std::string_view directory) { return model::is_project_dir(directory); });
}

std::expected<std::optional<LocalWorkspace>, WorkspaceFileError> discover_workspace(std::string_view start) {
    platform::log::debug(log_targets::discover, "trying to discover workspace in `{}`", start);
    // Only a regular-file check decides the match, so the nearest workspace file wins even if
    // reading it then fails; the walk does not resume above it.
    auto root = discover_upwards(start, [](std::string_view directory) {
        return platform::fs::fs_is_file(platform::fs::join(directory, kWorkspaceFileName));
    });
    if (!root) return std::unexpected(WorkspaceFileError::io(std::move(root.error())));
    // Finding no workspace is a success with an empty optional, distinct from the error above.
    if (!*root) return std::nullopt;
    auto workspace = read_workspace_file(std::move(**root));
    if (!workspace) return std::unexpected(std::move(workspace.error()));
    return std::optional<LocalWorkspace>(std::move(*workspace));
}

} // namespace bundra::config
