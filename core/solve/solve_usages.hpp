#pragma once

#include "core/model/project_usage.hpp"
#include "core/solve/candidate_snapshot.hpp"
#include "core/solve/solver_error.hpp"
#include "core/solve/solver_provider.hpp"
#include "platform/error/internal_error.hpp"
#include "platform/pubgrub/solver.hpp"

#include <expected>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace bundra::solve {

// The chosen project of every solved package but the root, by IRI text.
template <class Project>
using SolvedProjects = std::unordered_map<Identifier, Project>;

// Each of `usages` with its own copy of `base_path`.
std::vector<ResolutionInfo> with_base_path(std::vector<model::InterchangeProjectUsage> usages,
                                           const std::optional<std::string>& base_path);

// The root package: one request per usage, in order, each read against its own base path.
DependencyIdentifier solver_root(std::vector<ResolutionInfo> usages);

// The driver's error: a missing-solution proof has its no-versions facts folded into their
// siblings first.
SolverError solver_error(SolverFailure failure, CandidateSnapshots candidates);

// Solves `usages` (each path form read against its own base path) over the projects `resolver`
// offers; what the caller wants found first, or at all, it says through the resolver. A version
// taken up that an installed copy of it turns out to be is read from the copy, its usages too. On
// failure the error keeps a snapshot of every candidate fetched, to explain the failure.
template <SolverResolver R>
std::expected<SolvedProjects<typename R::Candidate>, SolverError> solve_usages(std::vector<ResolutionInfo> usages,
                                                                             R resolver) {
    SolverProvider<R> provider(std::move(resolver));
    const DependencyIdentifier root = solver_root(std::move(usages));
    auto solution = platform::pubgrub::solve(provider, root, CandidatePosition{0});
    auto cache = provider.take_candidates();
    if (!solution)
        return std::unexpected(solver_error(std::move(solution.error()), snapshot_candidates(std::move(cache))));

    SolvedProjects<typename R::Candidate> solved;
    solved.reserve(solution->size());
    for (const auto& [package, position] : *solution) {
        const CoalescingUsage* usage = package.remote();
        if (!usage) continue;
        auto node = cache.extract(usage->id);
        if (node.empty() || position >= node.mapped().size()) throw platform::InternalError("internal solver error");
        solved.emplace(usage->id, std::move(node.mapped()[position].project).take());
    }
    return solved;
}

// The same with every path form read against `base_path`.
template <SolverResolver R>
std::expected<SolvedProjects<typename R::Candidate>, SolverError>
solve_usages(std::vector<model::InterchangeProjectUsage> usages, const std::optional<std::string>& base_path,
             R resolver) {
    return solve_usages(with_base_path(std::move(usages), base_path), std::move(resolver));
}

} // namespace bundra::solve
