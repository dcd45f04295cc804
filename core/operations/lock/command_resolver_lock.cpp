/*
 * Runs the lock computation over the command resolver and hands back only the lock, dropping
 * whatever else the computation returns. Errors pass through unchanged.
 */
#include "core/operations/lock/command_resolver_lock.hpp"

namespace bundra::operations {

// `basis` is taken by value and moved on, so each call needs its own. A null `observer` means that
// nobody is told of new entries.
std::expected<lock::Lock, model::LockProjectsError> lock_input_project(const std::optional<lock::LockInputProject>& input,
                                                                       CommandLockBasis basis,
                                                                       lock::LockedEntryObserver* observer) {
    auto locked = lock::lock_local_project(input, std::move(basis), observer);
    if (!locked) return std::unexpected(std::move(locked.error()));
    return std::move(locked->lock);
}

std::expected<lock::Lock, lock::ComputeLockError>
lock_usages(lock::Lock lock, std::vector<model::InterchangeProjectUsage> usages, CommandLockBasis basis) {
    // The given lock is moved in and extended, so on failure the caller gets only the error and
    // not a half-filled lock.
    auto computed = lock::compute_lock(std::move(lock), std::move(usages), std::move(basis));
    if (!computed) return std::unexpected(std::move(computed.error()));
    return std::move(computed->lock);
}

} // namespace bundra::operations
