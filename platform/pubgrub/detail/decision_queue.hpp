#pragma once

#include "platform/pubgrub/detail/package_interner.hpp"

#include <cstdint>
#include <optional>
#include <queue>
#include <vector>

namespace platform::pubgrub::detail {

// Picks the next package to decide: the greatest priority, then the package met first.
// Priorities are asked again only for packages whose assignments changed since the last pick;
// outdated heap entries are recognised by their stamp and skipped, so a pick costs log n.
template <class Priority>
class DecisionQueue {
public:
    void add_package() {
        stamps_.push_back(0);
        dirty_.push_back(false);
    }

    void mark_changed(PackageId package) {
        ++stamps_[package];
        if (dirty_[package]) return;
        dirty_[package] = true;
        changed_.push_back(package);
    }

    // `is_pending(package)` says whether the package still needs a decision; `prioritize(package)`
    // gives its current priority.
    template <class IsPending, class Prioritize>
    std::optional<PackageId> next(IsPending&& is_pending, Prioritize&& prioritize) {
        for (const PackageId package : changed_) {
            dirty_[package] = false;
            if (is_pending(package)) heap_.push(Entry{prioritize(package), package, stamps_[package]});
        }
        changed_.clear();
        while (!heap_.empty()) {
            const Entry& top = heap_.top();
            // The entry stays until the package changes: a pick that ends in a conflict may
            // leave the package pending with the same versions allowed.
            if (top.stamp == stamps_[top.package] && is_pending(top.package)) return top.package;
            heap_.pop();
        }
        return std::nullopt;
    }

private:
    struct Entry {
        Priority priority;
        PackageId package;
        std::uint32_t stamp;

        // Heap order: lower priority first, and among equals the later-met package.
        bool operator<(const Entry& other) const {
            if (priority < other.priority) return true;
            if (other.priority < priority) return false;
            return package > other.package;
        }
    };

    std::priority_queue<Entry> heap_;
    std::vector<std::uint32_t> stamps_;
    std::vector<bool> dirty_;
    std::vector<PackageId> changed_;
};

} // namespace platform::pubgrub::detail
