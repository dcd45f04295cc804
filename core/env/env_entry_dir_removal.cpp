#include "core/env/env_entry_dir_removal.hpp"

#include "core/env/local_directory_env.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"
#include "platform/log/logger.hpp"

#include <cerrno>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace bundra::env {
namespace {

using platform::fs::Component;

void leave_in_place(std::string_view dir, std::string_view reason) {
    platform::log::warn(local_directory_log_target, "left `{}` in place: {}", dir, reason);
}

bool is_symlink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Why the entry's path does not name a directory of its own inside the environment, if it does not.
std::optional<std::string_view> unsafe_entry_path(std::string_view entry_path) {
    const auto components = platform::fs::components(entry_path);
    if (components.empty()) return "the entry's path names the environment directory itself";
    for (const Component& component : components)
        if (component.kind != Component::Kind::Normal) return "the entry's path leaves the environment directory";
    if (components.size() == 1 && components.front().text == "lib")
        return "the entry's path names the environment's `lib` directory";
    return std::nullopt;
}

} // namespace

void remove_env_entry_dir(std::string_view root, std::string_view entry_path) {
    std::string dir(root);
    const auto components = platform::fs::components(entry_path);
    if (const auto reason = unsafe_entry_path(entry_path)) {
        leave_in_place(platform::fs::join(root, entry_path), *reason);
        return;
    }
    // A link on the way would carry the removal outside the environment.
    for (std::size_t i = 0; i + 1 < components.size(); ++i) {
        dir = platform::fs::join(dir, components[i].text);
        if (is_symlink(dir)) {
            leave_in_place(platform::fs::join(root, entry_path), "the entry's path passes through a symbolic link");
            return;
        }
    }
    dir = platform::fs::join(dir, components.back().text);
    // Removes the tree without following any link, the entry directory itself included.
    if (auto removed = platform::fs::fs_remove_dir(dir); !removed)
        platform::log::warn(local_directory_log_target, "failed to remove empty dir `{}`: {}", dir,
                            removed.error().error().to_string());
}

} // namespace bundra::env
