#include "core/env/env_entry_dir_removal.hpp"

#include "core/env/clear_env_entry_dir.hpp"
#include "core/env/local_directory_env.hpp"
#include "platform/error/io_error.hpp"
#include "platform/fs/path.hpp"
#include "platform/log/logger.hpp"

#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace bundra::env {
namespace {

using platform::fs::Component;

bool is_symlink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Why the entry's path does not lead to a directory of the entry's own, if it does not: it must
// be names only, other than the environment directory or its `lib`, with no link on the way.
std::optional<std::string_view> refusal(std::string_view root, const std::vector<Component>& components) {
    if (components.empty()) return "the entry's path names the environment directory itself";
    for (const Component& component : components)
        if (component.kind != Component::Kind::Normal) return "the entry's path leaves the environment directory";
    if (components.size() == 1 && components.front().text == "lib")
        return "the entry's path names the environment's `lib` directory";
    std::string dir(root);
    for (std::size_t i = 0; i + 1 < components.size(); ++i) {
        dir = platform::fs::join(dir, components[i].text);
        if (is_symlink(dir)) return "the entry's path passes through a symbolic link";
    }
    return std::nullopt;
}

} // namespace

void remove_env_entry_dir(std::string_view root, std::string_view entry_path) {
    const std::string dir = platform::fs::join(root, entry_path);
    if (const auto reason = refusal(root, platform::fs::components(entry_path))) {
        platform::log::warn(local_directory_log_target, "left `{}` in place: {}", dir, *reason);
        return;
    }
    // An entry directory that is a link loses the link only.
    if (is_symlink(dir)) {
        if (::unlink(dir.c_str()) != 0)
            platform::log::warn(local_directory_log_target, "failed to remove empty dir `{}`: {}", dir,
                                platform::IoError::last_os_error().to_string());
        return;
    }
    // Best effort: what cannot be removed inside is logged and left, and the entry still goes.
    if (auto cleared = clear_env_entry_dir(root, entry_path); !cleared) {
        platform::log::warn(local_directory_log_target, "left `{}` in place: {}", dir, cleared.error().message());
        return;
    }
    if (::rmdir(dir.c_str()) != 0)
        platform::log::warn(local_directory_log_target, "failed to remove empty dir `{}`: {}", dir,
                            platform::IoError::last_os_error().to_string());
}

} // namespace bundra::env
