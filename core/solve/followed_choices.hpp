#pragma once

#include "core/solve/dependency_identifier.hpp"
#include "core/solve/discrete_hash_set.hpp"

#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace bundra::solve {

// Per package, the versions whose usages were queued to be asked for ahead. A package is
// revisited once the version the solver would choose for it is not one queued before: another
// usage narrowed it, or a backtrack gave back what a conflict took.
class FollowedChoices {
public:
    // Notes that `position`'s usages are queued; false when they were already.
    bool note(const Identifier& id, CandidatePosition position) { return packages_[id].queued.insert(position).second; }

    bool is_queued(const Identifier& id, CandidatePosition position) const {
        const auto found = packages_.find(id);
        return found != packages_.end() && found->second.queued.contains(position);
    }

    // True the first time only: the moment to queue every version the package still allows.
    bool note_revisited(const Identifier& id) { return !std::exchange(packages_[id].revisited, true); }

    void clear() { packages_.clear(); }

private:
    struct Followed {
        std::unordered_set<CandidatePosition> queued;
        bool revisited = false;
    };
    std::unordered_map<Identifier, Followed> packages_;
};

} // namespace bundra::solve
