#include "core/model/project_write_roots.hpp"

#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"

#include <optional>

namespace bundra::model {
namespace {

// The workspace record's name (the configuration layer reads it; this layer only looks for it).
constexpr std::string_view kEnclosingWorkspaceFile = ".workspace.json";

bool holds_workspace_file(std::string_view dir) {
    const auto metadata = platform::fs::fs_metadata(platform::fs::join(dir, kEnclosingWorkspaceFile));
    return metadata && metadata->is_file();
}

std::optional<std::string> enclosing_workspace_root(std::string_view project_dir) {
    auto canonical = platform::fs::fs_canonicalize(project_dir);
    if (!canonical) return std::nullopt;
    for (std::optional<std::string_view> dir = *canonical; dir && !dir->empty(); dir = platform::fs::parent(*dir))
        if (holds_workspace_file(*dir)) return std::string(*dir);
    return std::nullopt;
}

} // namespace

std::vector<std::string> project_write_roots(std::string_view project_dir) {
    if (project_dir.empty()) project_dir = ".";
    std::vector<std::string> roots{std::string(project_dir)};
    if (auto workspace = enclosing_workspace_root(project_dir)) roots.push_back(std::move(*workspace));
    return roots;
}

} // namespace bundra::model
