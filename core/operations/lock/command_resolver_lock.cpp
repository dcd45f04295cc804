#include "core/operations/lock/command_resolver_lock.hpp"

namespace bundra::operations {

std::expected<lock::Lock, model::LockProjectsError>
lock_input_project(const std::optional<lock::LockInputProject>& input, CommandResolver resolver,
                   const ProvidedProjects& provided, const project::LockContext& roots,
                   lock::LockedEntryObserver* observer) {
    auto locked = lock::lock_local_project(input, std::move(resolver), provided, roots, observer);
    if (!locked) return std::unexpected(std::move(locked.error()));
    return std::move(locked->lock);
}

std::expected<lock::Lock, lock::ComputeLockError> lock_usages(lock::Lock lock,
                                                              std::vector<model::InterchangeProjectUsage> usages,
                                                              CommandResolver resolver, const ProvidedProjects& provided,
                                                              const project::LockContext& roots) {
    auto computed = lock::compute_lock(std::move(lock), std::move(usages), std::move(resolver), provided, roots);
    if (!computed) return std::unexpected(std::move(computed.error()));
    return std::move(computed->lock);
}

} // namespace bundra::operations
