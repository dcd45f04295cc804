/*
 * Confirms that a project belongs to the workspace found above it by comparing canonical paths, so
 * links and different spellings of a path do not matter. Any failure on the way gives an empty
 * result instead of an error.
 */
#include "core/config/workspace_membership.hpp"

#include "core/config/discovery.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"

#include <algorithm>

namespace bundra::config {

std::optional<std::string> member_workspace_root(std::string_view project_dir) {
    auto project = platform::fs::fs_canonicalize(project_dir.empty() ? "." : project_dir);
    if (!project) return std::nullopt;
    auto workspace = discover_workspace(*project);
    if (!workspace || !*workspace) return std::nullopt;
    const auto& root = (*workspace)->root;
    const bool listed = std::ranges::any_of((*workspace)->info.projects, [&](const auto& member) {
        // A member whose path cannot be resolved, such as a deleted directory, counts as no match
        // and the remaining members are still tried.
        auto canonical = platform::fs::fs_canonicalize(platform::fs::join(root, member.path));
        return canonical && platform::fs::paths_equal(*canonical, *project);
    });
    if (!listed) return std::nullopt;
    return root;
}

} // namespace bundra::config
