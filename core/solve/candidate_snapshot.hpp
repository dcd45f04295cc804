#pragma once

#include "core/solve/dependency_identifier.hpp"
#include "core/solve/discrete_hash_set.hpp"
#include "core/solve/solver_candidate.hpp"
#include "platform/semver/version.hpp"

#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace bundra::solve {

// A candidate as a failed solve keeps it to explain the failure: its position and copies of
// its version, usages and flag, without the project.
struct CandidateSnapshot {
    CandidatePosition index = 0;
    platform::semver::Version version;
    std::vector<CoalescingUsage> usages;
    bool source_may_offer_multiple_versions = false;
};

// Snapshots by IRI text, each list in cache order (so `index` runs 0, 1, 2, …).
using CandidateSnapshots = std::unordered_map<Identifier, std::vector<CandidateSnapshot>>;

namespace detail {

// Copies each candidate's usages out of a cache still in use; moves them out of one handed over.
template <class Cache>
CandidateSnapshots snapshot_candidate_lists(Cache&& cache) {
    constexpr bool handed_over = !std::is_lvalue_reference_v<Cache>;
    CandidateSnapshots snapshots;
    snapshots.reserve(cache.size());
    for (auto& [id, candidates] : cache) {
        std::vector<CandidateSnapshot>& list = snapshots[id];
        list.reserve(candidates.size());
        for (CandidatePosition index = 0; index < candidates.size(); ++index) {
            auto& candidate = candidates[index];
            std::vector<CoalescingUsage> usages;
            if constexpr (handed_over)
                usages = std::move(candidate.usages);
            else
                usages = candidate.usages;
            list.push_back(CandidateSnapshot{index, candidate.version, std::move(usages),
                                             candidate.source_may_offer_multiple_versions});
        }
    }
    return snapshots;
}

} // namespace detail

template <class Project>
CandidateSnapshots snapshot_candidates(const CandidateCache<Project>& cache) {
    return detail::snapshot_candidate_lists(cache);
}

// The same of a cache the solve is done with: its usages move into the snapshots rather than
// being copied, as a failed solve may have met long lists.
template <class Project>
CandidateSnapshots snapshot_candidates(CandidateCache<Project>&& cache) {
    return detail::snapshot_candidate_lists(std::move(cache));
}

} // namespace bundra::solve
