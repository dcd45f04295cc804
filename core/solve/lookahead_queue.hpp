#pragma once

#include "core/solve/dependency_identifier.hpp"

#include <cstddef>
#include <deque>
#include <span>

namespace bundra::solve {

// Usages whose packages the solver will, or likely will, ask about, waiting to be asked for
// ahead. Only a window of requests runs ahead, so a list can wait here long: it is kept as a
// place in a list that outlives the queue (no copy), and fed on as the window frees.
class LookaheadQueue {
public:
    // Needed next: fed before anything queued earlier.
    void push_front(std::span<const CoalescingUsage> usages) {
        if (!usages.empty()) pending_.push_front(Pending{usages});
    }
    // Likely needed later: fed after everything queued so far.
    void push_back(std::span<const CoalescingUsage> usages) {
        if (!usages.empty()) pending_.push_back(Pending{usages});
    }

    // Hands queued usages to `ask` in order until it answers false (no room now: that usage is
    // handed over again at the next feed) or none is left.
    template <class Ask>
    void feed(Ask&& ask) {
        while (!pending_.empty()) {
            Pending& front = pending_.front();
            for (; front.next < front.usages.size(); ++front.next) {
                if (!ask(front.usages[front.next])) return;
            }
            pending_.pop_front();
        }
    }

private:
    struct Pending {
        std::span<const CoalescingUsage> usages;
        std::size_t next = 0;
    };
    std::deque<Pending> pending_;
};

} // namespace bundra::solve
