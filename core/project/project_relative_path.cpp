/*
 * Maps a path given by the user to one relative to the project root, even when the file does not
 * exist yet. The path is made absolute, then it and the root are both resolved through
 * `canonicalize_existing_prefix`, and only then compared. Comparing unresolved paths would miss
 * links that lead into or out of the project.
 */
#include "core/project/project_relative_path.hpp"

#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"

namespace bundra::project {
namespace {

using Error = model::ProjectRelativePathError;

// `path` against the current directory without touching it: `.` and repeated separators go,
// `..` stays.
std::optional<std::string> lexically_absolute(std::string_view path) {
    using Kind = platform::fs::Component::Kind;
    // Without a current directory the result is empty, which `make_path_absolute` reports as a
    // path outside the project.
    auto current = platform::fs::fs_current_dir();
    if (!current) return std::nullopt;
    std::string absolute = std::move(*current);
    // In `/w/p`, `./a//../b` becomes `/w/p/a/../b`; `..` is not folded here, because after a link
    // it would lead elsewhere than the text suggests.
    for (const auto& component : platform::fs::components(path)) {
        if (component.kind != Kind::CurDir) absolute = platform::fs::join(absolute, component.text);
    }
    return absolute;
}

} // namespace

std::string canonicalize_existing_prefix(std::string path) {
    std::string current = std::move(path);
    std::string tail;
    // Each failed attempt moves the last name from `current` to the front of `tail`. If `/p/link`
    // leads to `/q` and `/p/link/new/f` does not exist, `tail` grows to `f`, then `new/f`, and the
    // result is `/q/new/f`.
    for (;;) {
        if (auto canonical = platform::fs::fs_canonicalize(current)) {
            current = std::move(*canonical);
            break;
        }
        const auto parent = platform::fs::parent(current);
        const auto name = platform::fs::file_name(current);
        if (!parent || !name) break;
        tail = tail.empty() ? std::string(*name) : platform::fs::join(*name, tail);
        current = std::string(*parent);
    }
    return tail.empty() ? current : platform::fs::join(current, tail);
}

std::expected<std::string, model::ProjectRelativePathError> make_path_absolute(std::string_view project_root,
                                                                               std::string user_path) {
    auto root = platform::fs::fs_canonicalize(project_root);
    if (!root) return std::unexpected(Error(Error::Canonicalize{std::string(project_root), root.error().error()}));
    std::optional<std::string> absolute = user_path;
    // An empty path is refused here, since it has no component to add and would otherwise stand
    // for the current directory.
    if (!platform::fs::is_absolute(user_path))
        absolute = user_path.empty() ? std::nullopt : lexically_absolute(user_path);
    if (!absolute) return std::unexpected(Error(Error::PathOutsideProject{std::move(user_path)}));
    const std::string path = canonicalize_existing_prefix(std::move(*absolute));
    auto relative = platform::fs::strip_prefix(path, canonicalize_existing_prefix(std::move(*root)));
    if (!relative) return std::unexpected(Error(Error::PathOutsideProject{std::move(user_path)}));
    return std::move(*relative);
}

} // namespace bundra::project
