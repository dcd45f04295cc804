/*
 * Lists the project directory first and adds a workspace root only when membership is confirmed,
 * so the result has one or two entries.
 */
#include "core/config/project_write_roots.hpp"

#include "core/config/workspace_membership.hpp"

namespace bundra::config {

std::vector<std::string> project_write_roots(std::string_view project_dir) {
    if (project_dir.empty()) project_dir = ".";
    std::vector<std::string> roots{std::string(project_dir)};
    if (auto workspace = member_workspace_root(project_dir)) roots.push_back(std::move(*workspace));
    return roots;
}

} // namespace bundra::config
