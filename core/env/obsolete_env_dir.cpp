/*
 * Looks for one fixed name beside the environment directory and only logs the outcome: a warning
 * for a directory, a debug line when the look-up itself fails.
 */
#include "core/env/obsolete_env_dir.hpp"

#include "core/env/log_targets.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"
#include "platform/log/logger.hpp"

namespace bundra::env {

void warn_obsolete_env_dir(std::string_view root) {
    const auto base = platform::fs::parent(root);
    if (!base) return;
    const std::string candidate = platform::fs::join(*base, "bundra_env");
    const auto metadata = platform::fs::fs_metadata(candidate);
    if (metadata) {
        // Anything else of that name, such as a plain file, passes without a message.
        if (metadata->is_dir())
            platform::log::warn(
                log_targets::local_directory,
                "`bundra_env` directory was found; it is no longer used by bundra and should be removed");
        return;
    }
    // Nothing there is the normal case, so it is not logged.
    if (metadata.error().error().kind() == platform::ErrorKind::NotFound) return;
    platform::log::debug(log_targets::local_directory, "failed to get metadata of old env at `{}`: {}", candidate,
                         metadata.error().error().to_string());
}

} // namespace bundra::env
