#include "core/env/env_entry_dir_removal.hpp"

#include "core/env/clear_env_entry_dir.hpp"
#include "core/env/env_entry_dir_check.hpp"
#include "core/env/local_directory_env.hpp"
#include "core/env/log_targets.hpp"
#include "platform/error/io_error.hpp"
#include "platform/fs/path.hpp"
#include "platform/log/logger.hpp"

#include <string>
#include <unistd.h>

namespace bundra::env {
void remove_env_entry_dir(std::string_view root, std::string_view entry_path) {
    const std::string dir = platform::fs::join(root, entry_path);
    if (const auto reason = env_entry_dir_refusal(root, entry_path)) {
        platform::log::warn(log_targets::local_directory, "left `{}` in place: {}", dir, *reason);
        return;
    }
    // An entry directory that is a link loses the link only.
    if (is_symlink(dir)) {
        if (::unlink(dir.c_str()) != 0)
            platform::log::warn(log_targets::local_directory, "failed to remove empty dir `{}`: {}", dir,
                                platform::IoError::last_os_error().to_string());
        return;
    }
    // Best effort: what cannot be removed inside is logged and left, and the entry still goes.
    if (auto cleared = clear_env_entry_dir(root, entry_path); !cleared) {
        platform::log::warn(log_targets::local_directory, "left `{}` in place: {}", dir, cleared.error().message());
        return;
    }
    if (::rmdir(dir.c_str()) != 0)
        platform::log::warn(log_targets::local_directory, "failed to remove empty dir `{}`: {}", dir,
                            platform::IoError::last_os_error().to_string());
}

} // namespace bundra::env
