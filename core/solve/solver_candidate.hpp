#pragma once

#include "core/solve/dependency_identifier.hpp"
#include "core/solve/held_project.hpp"
#include "platform/semver/version.hpp"

#include <unordered_map>
#include <vector>

namespace bundra::solve {

// One candidate of a package as the candidate cache keeps it; `Project` is the resolver's
// project value, kept so that a solution can hand back the chosen projects.
template <class Project>
struct SolverCandidate {
    platform::semver::Version version;
    // The packages this candidate depends on: one per declared usage, in declared order.
    std::vector<CoalescingUsage> usages;
    // The candidate comes from a source that can hold several versions of the project (a
    // package index): a usage without a constraint then gets the default constraint.
    bool source_may_offer_multiple_versions = false;
    // A package may list 100 000 versions, of which the solver chooses a few: each is held in
    // the smallest form its kind allows until it is looked at.
    HeldProject<Project> project;
};

// What the dependency provider weighs of a candidate to choose among them: a copy of its version
// and source, without its usages (read from the kept list) or project.
struct CandidateView {
    platform::semver::Version version;
    bool source_may_offer_multiple_versions = false;
};

template <class Project>
CandidateView candidate_view(const SolverCandidate<Project>& candidate) {
    return CandidateView{candidate.version, candidate.source_may_offer_multiple_versions};
}

// Every package's candidates, in the order the resolver produced them; a candidate's position
// in its list is its version for the solver. Lists are only ever added, never changed.
template <class Project>
using CandidateCache = std::unordered_map<Identifier, std::vector<SolverCandidate<Project>>>;

} // namespace bundra::solve
