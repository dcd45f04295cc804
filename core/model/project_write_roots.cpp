/*
 * Lists the project directory first, then the workspace root if a registered function names one.
 */
#include "core/model/project_write_roots.hpp"

#include <atomic>

namespace bundra::model {
namespace {

std::atomic<MemberWorkspaceAnswer> member_workspace_answer{nullptr};

} // namespace

void set_member_workspace_answer(MemberWorkspaceAnswer answer) {
    member_workspace_answer.store(answer);
}

std::vector<std::string> project_write_roots(std::string_view project_dir) {
    if (project_dir.empty()) project_dir = ".";
    std::vector<std::string> roots{std::string(project_dir)};
    // Loaded once, so the null test and the call see the same pointer even if another thread
    // stores a new one.
    if (const auto answer = member_workspace_answer.load())
        if (auto workspace = answer(project_dir)) roots.push_back(std::move(*workspace));
    return roots;
}

} // namespace bundra::model
