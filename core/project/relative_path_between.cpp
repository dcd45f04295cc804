/*
 * Computes a relative path from the component lists of two paths alone, without touching the file
 * system. Equal leading components are dropped, each normal one left in `root` becomes a `..`, and
 * what is left of `path` follows.
 */
#include "core/project/relative_path_between.hpp"

#include "platform/fs/path.hpp"

#include <algorithm>

namespace bundra::project {

std::expected<std::string, model::NoCommonPrefix> relative_path_between(std::string_view path, std::string_view root) {
    using Kind = platform::fs::Component::Kind;
    const auto path_parts = platform::fs::components(path);
    const auto root_parts = platform::fs::components(root);
    if (path_parts.empty() || root_parts.empty() || path_parts.front() != root_parts.front())
        return std::unexpected(model::NoCommonPrefix(std::string(path), std::string(root)));
    // For path `/a/b/c` and root `/a/d/e` the lists part at `b` and `d`: two steps up, then `b/c`,
    // give `../../b/c`.
    const auto [path_rest, root_rest] = std::ranges::mismatch(path_parts, root_parts);
    std::string relative;
    const auto append = [&relative](std::string_view part) {
        if (!relative.empty()) relative.push_back('/');
        relative.append(part);
    };
    for (auto it = root_rest; it != root_parts.end(); ++it) {
        if (it->kind == Kind::Normal) append("..");
    }
    for (auto it = path_rest; it != path_parts.end(); ++it)
        append(it->text);
    return relative.empty() ? "." : relative;
}

} // namespace bundra::project
