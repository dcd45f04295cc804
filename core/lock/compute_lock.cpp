/*
 * Keeps the parts of the lock computation that depend on no template argument out of the header,
 * which therefore pulls in neither the logger nor its targets.
 */
#include "core/lock/compute_lock.hpp"

#include "core/lock/log_targets.hpp"
#include "platform/log/logger.hpp"

namespace bundra::lock {

std::optional<std::string> solve_base_path(const project::LockContext& roots) {
    return roots.workspace_root ? roots.workspace_root : roots.project_root;
}

void log_already_locked(std::string_view iri, std::string_view version) {
    platform::log::debug(log_targets::lock_command, "not adding project `{}` ({}) to lock, as lock already contains it",
                         iri, version);
}

} // namespace bundra::lock
