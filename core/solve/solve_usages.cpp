/*
 * Prepares the input of a solve and packs up its failure: usages are paired with a base path, the
 * pairs become the root package's requests in the same order, and a failure is bundled with the
 * candidate snapshots that explain it.
 */
#include "core/solve/solve_usages.hpp"

#include "platform/pubgrub/collapse_no_versions.hpp"

namespace bundra::solve {

std::vector<ResolutionInfo> with_base_path(std::vector<model::InterchangeProjectUsage> usages,
                                           const std::optional<std::string>& base_path) {
    std::vector<ResolutionInfo> requests;
    requests.reserve(usages.size());
    // The path is copied for each request because `solver_root` later moves it out.
    for (auto& usage : usages)
        requests.push_back(ResolutionInfo{std::move(usage), base_path});
    return requests;
}

DependencyIdentifier solver_root(std::vector<ResolutionInfo> usages) {
    DependencyIdentifier::Requested root;
    root.usages.reserve(usages.size());
    for (auto& request : usages)
        root.usages.push_back(coalescing_usage(std::move(request.usage), std::move(request.base_path)));
    return DependencyIdentifier{std::move(root)};
}

SolverError solver_error(SolverFailure failure, CandidateSnapshots candidates) {
    using NoSolution = platform::pubgrub::NoSolution<DependencyIdentifier, DiscreteHashSet>;
    // Other kinds of failure pass through unchanged.
    if (auto* none = std::get_if<NoSolution>(&failure))
        none->derivation = platform::pubgrub::collapse_no_versions(none->derivation);
    return SolverError(std::move(failure), std::move(candidates));
}

} // namespace bundra::solve
