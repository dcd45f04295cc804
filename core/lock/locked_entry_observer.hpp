#pragma once

#include "core/lock/lock.hpp"

namespace bundra::lock {

// Hears of each project a lock computation appends, as soon as its entry is final: the solve
// that chose it is over and the entry is in the lock. Only a later failure of the same
// computation can still drop it, so what an observer begins must be undone when the lock fails.
class LockedEntryObserver {
public:
    virtual ~LockedEntryObserver() = default;
    virtual void entry_locked(const Project& entry) = 0;
};

} // namespace bundra::lock
