/*
 * Joins a relative path to a base directory on the text alone: the components of the base and then
 * of the relative path run through one stack of names, and the result is rebuilt from what
 * remains. An absolute `relative` is refused before anything is split.
 */
#include "core/model/user_relative_path.hpp"

#include "platform/fs/path.hpp"

#include <vector>

namespace bundra::model {

std::expected<std::string, ProjectPathError> user_relative_path(std::string_view base_dir, std::string_view relative) {
    using Kind = platform::fs::Component::Kind;
    if (platform::fs::is_absolute(relative))
        return std::unexpected(ProjectPathError(ProjectPathError::AbsolutePath{std::string(relative)}));
    const bool absolute_base = platform::fs::is_absolute(base_dir);
    std::vector<std::string_view> names;
    // `..` on a relative base beyond its first name stays a `..` of the result.
    std::size_t climbs = 0;
    const auto add = [&](const platform::fs::Component& component) {
        if (component.kind == Kind::Normal) {
            names.push_back(component.text);
        } else if (component.kind == Kind::ParentDir) {
            // Base `a` with `../../b` removes `a`, counts one climb and gives `../b`. With base
            // `/a` the second `..` has nothing above the root to reach and is dropped, giving
            // `/b`.
            if (!names.empty())
                names.pop_back();
            else if (!absolute_base)
                ++climbs;
        }
    };
    for (const auto& component : platform::fs::components(base_dir))
        add(component);
    for (const auto& component : platform::fs::components(relative))
        add(component);
    std::string path = absolute_base ? "/" : "";
    // Climbs go first because one is counted only while no name is left, so it precedes whatever
    // names were added later.
    for (std::size_t i = 0; i < climbs; ++i)
        path = platform::fs::join(path, "..");
    for (const auto name : names)
        path = platform::fs::join(path, name);
    // Base `a` with `..` cancels out completely, and the directory itself is written `.`.
    return path.empty() ? std::string(".") : path;
}

} // namespace bundra::model
