#pragma once

#include "core/solve/solver_error.hpp"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace bundra::solve {

// One project that took part in a failed solve, and what went wrong with it. `iri` is the
// package's IRI text; `required_by` the depending package's, absent when the requested usages
// themselves ask for it; `constraint` the requesting usage's version constraint, or "*".
struct SolverConflict {
    // The project's allowed versions clash with what other packages need.
    struct Constraint {
        std::string iri;
        std::string constraint;
        std::optional<std::string> required_by;
        friend bool operator==(const Constraint&, const Constraint&) = default;
    };
    // No found version of the project was allowed. `found`: versions ascending, each once;
    // `defaulted`: the usage had no constraint and the default "*" applied.
    struct NoVersions {
        std::string iri;
        std::string constraint;
        std::vector<std::string> found;
        std::optional<std::string> required_by;
        bool defaulted = false;
        friend bool operator==(const NoVersions&, const NoVersions&) = default;
    };
    // The project's candidates could not be fetched; `reason` is the failure with its causes.
    struct NotFound {
        std::string iri;
        std::string reason;
        friend bool operator==(const NotFound&, const NotFound&) = default;
    };

    using Variant = std::variant<Constraint, NoVersions, NotFound>;
    Variant variant;

    friend bool operator==(const SolverConflict&, const SolverConflict&) = default;
};

// The projects that explain `error`, each record once, in the order the proof meets them.
std::vector<SolverConflict> solver_error_conflicts(const SolverError& error);

// Appends the records of the facts under `node`, depth first, first cause before second; a
// record already in `conflicts` is not added again.
void solver_derivation_walk(const SolverError& error, const SolverDerivationTree& node,
                            std::vector<SolverConflict>& conflicts);

} // namespace bundra::solve
