/*
 * Removes an entry's directory in stages: the path's text is judged, its parent is opened by a
 * descent that follows no links, and the last name is then handled relative to that parent. A link
 * is unlinked at once; otherwise the contents are cleared before the directory itself is removed.
 * A step that fails or refuses logs a warning and the function returns normally.
 */
#include "core/env/env_entry_dir_removal.hpp"

#include "core/env/clear_env_entry_dir.hpp"
#include "core/env/env_entry_descent.hpp"
#include "core/env/env_entry_dir_check.hpp"
#include "core/env/log_targets.hpp"
#include "platform/error/io_error.hpp"
#include "platform/fs/path.hpp"
#include "platform/log/logger.hpp"

#include <fcntl.h>
#include <span>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace bundra::env {
namespace {

void warn_not_removed(const std::string& dir, const platform::IoError& error) {
    platform::log::warn(log_targets::local_directory, "failed to remove empty dir `{}`: {}", dir, error.to_string());
}

std::vector<std::string> names_of(std::string_view entry_path) {
    std::vector<std::string> names;
    for (const auto& component : platform::fs::components(entry_path))
        names.emplace_back(component.text);
    return names;
}

// Also false when the name cannot be examined, so a missing entry goes on to the clearing step.
bool is_link_at(int dir, const std::string& name) {
    struct stat st {};
    return ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

} // namespace

void remove_env_entry_dir(const platform::fs::HeldDir& env_dir, std::string_view entry_path) {
    const std::string dir = platform::fs::join(env_dir.path(), entry_path);
    if (const auto reason = env_entry_path_refusal(entry_path)) {
        platform::log::warn(log_targets::local_directory, "left `{}` in place: {}", dir, *reason);
        return;
    }
    const std::vector<std::string> names = names_of(entry_path);
    // For `lib/foo` only `lib` is opened here. The subtraction cannot wrap, as
    // env_entry_path_refusal has already turned away a path without components.
    auto parent = descend_env_entry_path(env_dir, std::span(names).first(names.size() - 1));
    if (!parent) {
        if (parent.error().through_link)
            platform::log::warn(log_targets::local_directory,
                                "left `{}` in place: the entry's path passes through a symbolic link", dir);
        else
            warn_not_removed(dir, parent.error().error);
        return;
    }
    const std::string& name = names.back();
    // An entry directory that is a link loses the link only.
    if (is_link_at(parent->fd(), name)) {
        // With flags of 0 unlinkat removes the link's own name and leaves its target alone.
        if (::unlinkat(parent->fd(), name.c_str(), 0) != 0) warn_not_removed(dir, platform::IoError::last_os_error());
        return;
    }
    // Best effort: what cannot be removed inside is logged and left, and the entry still goes.
    if (auto cleared = clear_env_entry_dir(env_dir, entry_path); !cleared) {
        platform::log::warn(log_targets::local_directory, "left `{}` in place: {}", dir, cleared.error().message());
        return;
    }
    // Whatever took the name meanwhile: a link or a file is no directory to remove.
    if (::unlinkat(parent->fd(), name.c_str(), AT_REMOVEDIR) != 0)
        warn_not_removed(dir, platform::IoError::last_os_error());
}

} // namespace bundra::env
