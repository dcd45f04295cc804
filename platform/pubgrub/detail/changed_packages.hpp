/*
 * A stack of package ids with one flag per id to keep duplicates out. A flag is true exactly while
 * its id is pending, and add_package must have run for an id before it is pushed.
 */
#pragma once

#include "platform/pubgrub/detail/package_interner.hpp"

#include <vector>

namespace platform::pubgrub::detail {

// The packages unit propagation still has to look at, each at most once.
class ChangedPackages {
public:
    void add_package() { queued_.push_back(false); }

    void push(PackageId package) {
        if (queued_[package]) return;
        queued_[package] = true;
        pending_.push_back(package);
    }

    // Needs a non-empty stack; the popped package may be queued again.
    PackageId pop() {
        const PackageId package = pending_.back();
        pending_.pop_back();
        queued_[package] = false;
        return package;
    }

    void clear() {
        for (const PackageId package : pending_)
            queued_[package] = false;
        pending_.clear();
    }

    bool empty() const { return pending_.empty(); }

private:
    std::vector<bool> queued_;
    std::vector<PackageId> pending_;
};

} // namespace platform::pubgrub::detail
