/*
 * Extends a lock while holding each exported symbol to a single owner. `over` records the owners
 * among the input entries, and `append` checks newcomers against the same map. The map stores
 * positions in `lock_.projects`, so entries may only be added at the end, never moved or removed.
 */
#include "core/lock/lock_assembly.hpp"

#include <memory>

namespace bundra::lock {
namespace {

ComputeLockError name_collision(std::string symbol, Project first, Project second) {
    return ComputeLockError::NameCollision{
        std::make_shared<const NameCollisionError>(std::move(symbol), std::move(first), std::move(second))};
}

} // namespace

std::expected<LockAssembly, ComputeLockError> LockAssembly::over(Lock lock) {
    LockAssembly assembly(std::move(lock));
    const auto& entries = assembly.lock_.projects;
    for (std::size_t position = 0; position < entries.size(); ++position) {
        const Project& entry = entries[position];
        if (!entry.identifiers.empty()) assembly.input_identifiers_.emplace(entry.identifiers.front());
        for (const auto& symbol : entry.exports) {
            const auto [owner, added] = assembly.symbol_owners_.try_emplace(std::string(symbol), position);
            // A symbol listed twice by one entry ends here too: `owner->second` then equals
            // `position`, and both sides of the collision are the same entry.
            if (!added) return std::unexpected(name_collision(std::string(symbol), entries[owner->second], entry));
        }
    }
    return assembly;
}

bool LockAssembly::has_input_identifier(std::string_view iri) const { return input_identifiers_.contains(iri); }

std::expected<void, ComputeLockError> LockAssembly::append(Project entry) {
    // The place the entry takes once pushed. With three entries held it is 3, so an owner of 3
    // means the entry repeats its own symbol, while 0 to 2 mean an earlier entry has it.
    const std::size_t position = lock_.projects.size();
    for (std::size_t i = 0; i < entry.exports.size(); ++i) {
        const auto [owner, added] = symbol_owners_.try_emplace(std::string(entry.exports[i]), position);
        if (added) continue;
        // Read before the rollback, which may erase the element `owner` points to: for exports
        // `a`, `b`, `a` the clash at index 2 is with the `a` recorded at index 0.
        const std::size_t owner_position = owner->second;
        // Every symbol before this one was recorded for this entry: take them back.
        for (std::size_t j = 0; j < i; ++j)
            symbol_owners_.erase(std::string(entry.exports[j]));
        // Copied out because `entry`, which holds the text, is moved into the error below.
        std::string taken(entry.exports[i]);
        if (owner_position == position)
            return std::unexpected(ComputeLockError::SelfNameCollision{
                std::make_shared<const SelfNameCollisionError>(std::move(taken), std::move(entry))});
        return std::unexpected(name_collision(std::move(taken), lock_.projects[owner_position], std::move(entry)));
    }
    lock_.projects.push_back(std::move(entry));
    return {};
}

} // namespace bundra::lock
