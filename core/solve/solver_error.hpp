#pragma once

#include "core/model/solver_resolution_error.hpp"
#include "core/solve/candidate_snapshot.hpp"
#include "core/solve/dependency_identifier.hpp"
#include "core/solve/discrete_hash_set.hpp"
#include "platform/error/error.hpp"
#include "platform/pubgrub/derivation_tree.hpp"
#include "platform/pubgrub/solve_error.hpp"

#include <memory>
#include <string>

namespace bundra::solve {

using SolverDerivationTree = platform::pubgrub::DerivationTree<DependencyIdentifier, DiscreteHashSet>;

// The solver's failure: no solution (with the proof, its no-versions facts already folded into
// their siblings), or the provider's error while listing a package version's dependencies or
// while choosing a version.
using SolverFailure =
    platform::pubgrub::SolveError<DependencyIdentifier, DiscreteHashSet, model::SolverResolutionError>;

// A solve that found no choice of versions. The failure alone names candidates only by
// position; the snapshots of every candidate fetched during the solve say which versions and
// usages those positions stood for.
class SolverError final : public platform::Error {
public:
    SolverError(SolverFailure inner, CandidateSnapshots candidates)
        : inner_(std::make_shared<const SolverFailure>(std::move(inner))), candidates_(std::move(candidates)) {}

    const SolverFailure& inner() const { return *inner_; }
    const CandidateSnapshots& candidates() const { return candidates_; }

    // `solver_failure_fmt`, which shows a provider error by its own text only.
    std::string message() const override;
    // The provider error's cause, so that a printed chain says why a usage resolved to an error.
    const platform::Error* source() const override;

private:
    std::shared_ptr<const SolverFailure> inner_; // shared: proofs are large and errors are copied
    CandidateSnapshots candidates_;
};

// The failure's text: a single project with no acceptable version is worded here; any other
// lack of a solution is the solver's standard report inside "failed to satisfy usage
// constraints:\n{}\n"; provider failures name the package and show the provider's message.
std::string solver_failure_fmt(const SolverError& error);

} // namespace bundra::solve
