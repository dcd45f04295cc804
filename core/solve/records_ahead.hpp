#pragma once

#include "core/project/prefetch_files.hpp"
#include "core/solve/dependency_identifier.hpp"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <unordered_map>
#include <vector>

namespace bundra::solve {

// The files a lock reads of each version the solver keeps (`.project.json`, `.meta.json` of an
// index's version), asked for as the solver decides that version and read as their answers come
// in, so that the lock finds them read once the solve is through rather than asking for them all
// then. A version the solver later gives up was asked for in vain: only the first version decided
// of a package is asked for (one decided again was backtracked over, and may be again), and only
// a few at once, so that the requests the solver waits on keep most of the room for requests made
// ahead. A read ahead keeps what it met for the
// lock's own read, which reports a failure then, if ever.
template <class Project>
class RecordsAhead {
public:
    // Versions of one package asked for at most.
    static constexpr std::size_t kVersionsPerPackage = 1;
    // Versions whose answers are awaited at once.
    static constexpr std::size_t kAskedAtOnce = 32;

    // The solver took `project`; it stays in place until `clear`.
    void decided(const Identifier& id, const Project& project) {
        if (++decisions_[id] > kVersionsPerPackage) return;
        pending_.push_back(&project);
        ask_pending();
    }

    // Reads those whose answers are in and asks for the next ones in the room made. Only versions
    // whose requests were started ahead are awaited: their answers come in, well or not.
    void read_arrived() {
        std::erase_if(asked_, [](const Project* asked) { return project::read_files_answered_ahead(*asked); });
        ask_pending();
    }

    void clear() {
        decisions_.clear();
        pending_.clear();
        asked_.clear();
    }

private:
    void ask_pending() {
        while (!pending_.empty() && asked_.size() < kAskedAtOnce) {
            const Project* next = pending_.front();
            pending_.pop_front();
            if (project::ask_files_ahead(*next)) asked_.push_back(next);
        }
    }

    std::unordered_map<Identifier, std::size_t> decisions_;
    std::deque<const Project*> pending_;
    std::vector<const Project*> asked_;
};

} // namespace bundra::solve
