#pragma once

#include "core/lock/compute_lock_error.hpp"
#include "core/lock/lock.hpp"

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace bundra::lock {

// A lock being extended entry by entry, with every symbol name it exports mapped to the entry
// that exports it, so each new entry's symbols are checked with one lookup apiece.
class LockAssembly {
public:
    // Starts from the input entries, in order: the first identifier of each is remembered, and a
    // symbol exported twice, by two entries or by one, is a `NameCollision` (the earlier entry
    // first).
    static std::expected<LockAssembly, ComputeLockError> over(Lock lock);

    // Whether an input entry has `iri` as its first identifier. Appended entries do not count.
    bool has_input_identifier(std::string_view iri) const;

    // Appends `entry` unless one of its symbols is taken: by itself (`SelfNameCollision`) or by
    // an entry already in the lock (`NameCollision`, that entry first). A refused entry leaves
    // the assembly as it was.
    std::expected<void, ComputeLockError> append(Project entry);

    // The entry appended last, or the last input entry.
    const Project& last() const { return lock_.projects.back(); }

    Lock take() && { return std::move(lock_); }

private:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
    };

    explicit LockAssembly(Lock lock) : lock_(std::move(lock)) {}

    Lock lock_;
    std::unordered_set<std::string, TextHash, std::equal_to<>> input_identifiers_;
    std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> symbol_owners_;
};

} // namespace bundra::lock
