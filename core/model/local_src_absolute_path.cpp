/*
 * Resolves a relative path to a host path purely on its text, collecting names on a stack and
 * joining them to the project directory at the end.
 */
#include "core/model/local_src_absolute_path.hpp"

#include "platform/fs/path.hpp"

#include <vector>

namespace bundra::model {

std::expected<std::string, ProjectPathError> local_src_absolute_path(std::string_view project_dir,
                                                                     std::string_view relative) {
    using Kind = platform::fs::Component::Kind;
    if (relative.starts_with('/'))
        return std::unexpected(ProjectPathError(ProjectPathError::AbsolutePath{std::string(relative)}));
    std::vector<std::string_view> names;
    for (const auto& component : platform::fs::components(relative)) {
        if (component.kind == Kind::Normal) {
            names.push_back(component.text);
        } else if (component.kind == Kind::ParentDir) {
            // `a/../b` pops `a` and leaves `b`; in `a/../../b` the second `..` finds the stack
            // empty and is refused, as it would climb above `project_dir`.
            if (names.empty())
                return std::unexpected(ProjectPathError(
                    ProjectPathError::UnsafePath{std::string(relative), UnsafePathReason::EscapesOriginal}));
            names.pop_back();
        }
    }
    std::string path(project_dir);
    for (const auto name : names)
        path = platform::fs::join(path, name);
    return path;
}

} // namespace bundra::model
