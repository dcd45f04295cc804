#include "core/solve/solve_usages.hpp"

#include "platform/pubgrub/collapse_no_versions.hpp"

namespace bundra::solve {

DependencyIdentifier solver_root(std::vector<model::InterchangeProjectUsage> usages,
                                 const std::optional<std::string>& base_path) {
    DependencyIdentifier::Requested root;
    root.usages.reserve(usages.size());
    for (auto& usage : usages)
        root.usages.push_back(coalescing_usage(std::move(usage), base_path));
    return DependencyIdentifier{std::move(root)};
}

SolverError solver_error(SolverFailure failure, CandidateSnapshots candidates) {
    using NoSolution = platform::pubgrub::NoSolution<DependencyIdentifier, DiscreteHashSet>;
    if (auto* none = std::get_if<NoSolution>(&failure))
        none->derivation = platform::pubgrub::collapse_no_versions(none->derivation);
    return SolverError(std::move(failure), std::move(candidates));
}

} // namespace bundra::solve
