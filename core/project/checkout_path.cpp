#include "core/project/checkout_path.hpp"

#include "core/model/local_src_absolute_path.hpp"

#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"

namespace bundra::project {

namespace {

ProjectError unsafe(std::string_view relative) {
    return ProjectError::Path{model::ProjectPathError(
        model::ProjectPathError::UnsafePath{std::string(relative), model::UnsafePathReason::EscapesOriginal})};
}

} // namespace

std::expected<std::string, ProjectError> confined_checkout_path(const std::string& root, std::string_view relative) {
    auto path = model::local_src_absolute_path(root, relative);
    if (!path) return std::unexpected(ProjectError::Path{std::move(path.error())});
    auto resolved = platform::fs::fs_canonicalize(*path);
    if (!resolved) return std::move(*path); // missing: the open reports it with the path asked for
    if (!platform::fs::starts_with(*resolved, root)) return std::unexpected(unsafe(relative));
    return std::move(*resolved);
}

} // namespace bundra::project
