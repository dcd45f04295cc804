#pragma once

#include "core/solve/dependency_identifier.hpp"
#include "core/solve/discrete_hash_set.hpp"
#include "core/solve/solver_candidate.hpp"
#include "platform/semver/version.hpp"

#include <unordered_map>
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

template <class Project>
CandidateSnapshots snapshot_candidates(const CandidateCache<Project>& cache) {
    CandidateSnapshots snapshots;
    snapshots.reserve(cache.size());
    for (const auto& [id, candidates] : cache) {
        std::vector<CandidateSnapshot>& list = snapshots[id];
        list.reserve(candidates.size());
        for (CandidatePosition index = 0; index < candidates.size(); ++index) {
            const SolverCandidate<Project>& candidate = candidates[index];
            list.push_back(CandidateSnapshot{index, candidate.version, candidate.usages,
                                             candidate.source_may_offer_multiple_versions});
        }
    }
    return snapshots;
}

} // namespace bundra::solve
