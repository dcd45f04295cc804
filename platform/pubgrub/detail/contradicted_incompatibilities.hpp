#pragma once

#include "platform/pubgrub/detail/incompatibility.hpp"

#include <cstdint>
#include <vector>

namespace platform::pubgrub::detail {

// Incompatibilities found contradicted, and the decision level at which they were. Assignments
// only narrow until a backtrack, so one stays contradicted until the solver backtracks below
// that level; unit propagation skips it until then instead of re-checking every term.
// A level's entries are told apart from those of an earlier visit of the same level by the
// visit's stamp, so a backtrack costs nothing per entry.
class ContradictedIncompatibilities {
public:
    bool holds(IncompatibilityId id, std::uint32_t level) const {
        if (id >= entries_.size()) return false;
        const Entry& entry = entries_[id];
        return entry.stamp != 0 && entry.level <= level && entry.level < stamps_.size() &&
               stamps_[entry.level] == entry.stamp;
    }

    void note(IncompatibilityId id, std::uint32_t level) {
        if (id >= entries_.size()) entries_.resize(id + 1);
        entries_[id] = Entry{level, stamp_of(level)};
    }

    // Forgets whatever was noted above `level`.
    void backtrack(std::uint32_t level) {
        if (stamps_.size() > level + 1) stamps_.resize(level + 1);
    }

private:
    struct Entry {
        std::uint32_t level = 0;
        std::uint64_t stamp = 0; // 0: never noted
    };

    std::uint64_t stamp_of(std::uint32_t level) {
        while (stamps_.size() <= level)
            stamps_.push_back(++last_stamp_);
        return stamps_[level];
    }

    std::vector<Entry> entries_;
    std::vector<std::uint64_t> stamps_; // per level visited now, its visit's stamp
    std::uint64_t last_stamp_ = 0;
};

} // namespace platform::pubgrub::detail
