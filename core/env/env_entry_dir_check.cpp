/*
 * Judges an entry's path in two stages: first by its text alone, then by looking on disk at the
 * directories that lead to it. A returned text is the reason to refuse, and nullopt means no
 * objection was found.
 */
#include "core/env/env_entry_dir_check.hpp"

#include "platform/fs/path.hpp"

#include <string>
#include <sys/stat.h>
#include <vector>

namespace bundra::env {
// A path that cannot be examined, such as a missing one, counts as no link.
bool is_symlink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::optional<std::string_view> env_entry_path_refusal(std::string_view entry_path) {
    using platform::fs::Component;
    const std::vector<Component> components = platform::fs::components(entry_path);
    if (components.empty()) return "the entry's path names the environment directory itself";
    for (const Component& component : components)
        if (component.kind != Component::Kind::Normal) return "the entry's path leaves the environment directory";
    // Only `lib` alone is refused here: `lib/foo` has two components and passes.
    if (components.size() == 1 && components.front().text == "lib")
        return "the entry's path names the environment's `lib` directory";
    return std::nullopt;
}

std::optional<std::string_view> env_entry_dir_refusal(std::string_view root, std::string_view entry_path) {
    if (const auto refusal = env_entry_path_refusal(entry_path)) return refusal;
    const std::vector<platform::fs::Component> components = platform::fs::components(entry_path);
    std::string dir(root);
    // Stops before the last component: for `lib/a/b` it looks at `lib` and `lib/a`, so an entry
    // directory that is itself a link is not refused here.
    for (std::size_t i = 0; i + 1 < components.size(); ++i) {
        dir = platform::fs::join(dir, components[i].text);
        if (is_symlink(dir)) return "the entry's path passes through a symbolic link";
    }
    return std::nullopt;
}

} // namespace bundra::env
