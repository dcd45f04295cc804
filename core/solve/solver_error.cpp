/*
 * Turns a failed solve into its message and its underlying cause. The kind of failure picks the
 * wording; for a missing solution, the conflict list decides between a short sentence about one
 * project and the report of the whole proof.
 */
#include "core/solve/solver_error.hpp"

#include "core/solve/solver_conflict.hpp"
#include "platform/pubgrub/report.hpp"

#include <fmt/format.h>

namespace bundra::solve {
namespace {

namespace pubgrub = platform::pubgrub;

// Versions 1.0.0 and 1.2.0 give "`1.0.0`, `1.2.0`"; an empty list gives an empty text.
std::string backticked_versions(const std::vector<std::string>& versions) {
    std::string text;
    for (const auto& version : versions) {
        if (!text.empty()) text += ", ";
        text += fmt::format("`{}`", version);
    }
    return text;
}

std::string no_solution_text(const SolverError& error, const SolverDerivationTree& derivation) {
    const auto conflicts = solver_error_conflicts(error);
    // Conflicts are listed without repeats, so a fact the proof meets twice still counts as one. A
    // single constraint clash, two or more conflicts, or none at all go to the full report.
    if (conflicts.size() == 1) {
        if (const auto* missing = std::get_if<SolverConflict::NoVersions>(&conflicts.front().variant)) {
            return fmt::format(
                "{}: project `{}`\nwas found, but the {} version constraint `{}`\nwas not satisfied by any of the "
                "found versions:\n{}",
                missing->defaulted ? "no usable version" : "requested version unavailable", missing->iri,
                missing->defaulted ? "default" : "requested", missing->constraint, backticked_versions(missing->found));
        }
    }
    return fmt::format("failed to satisfy usage constraints:\n{}\n", pubgrub::report(derivation));
}

struct FailureText {
    const SolverError& error;

    std::string operator()(const pubgrub::NoSolution<DependencyIdentifier, DiscreteHashSet>& failure) const {
        return no_solution_text(error, failure.derivation);
    }
    std::string operator()(const pubgrub::ErrorRetrievingDependencies<DependencyIdentifier, DiscreteHashSet,
                                                                      model::SolverResolutionError>& failure) const {
        // The root has no remote usage to name, so its failure gets the general wording below.
        if (const auto* package = failure.package.remote()) {
            return fmt::format("failed to retrieve usages of `{}`: {}", usage_fmt(package->usage),
                               failure.error.message());
        }
        return fmt::format("failed to retrieve project(s): {}", failure.error.message());
    }
    // The root's version is never chosen by the provider; were it, the root's display stands in.
    std::string
    operator()(const pubgrub::ErrorChoosingVersion<DependencyIdentifier, model::SolverResolutionError>& failure) const {
        return fmt::format("unable to select version of `{}`: {}", dependency_identifier_fmt(failure.package),
                           failure.error.message());
    }
};

} // namespace

std::string SolverError::message() const { return solver_failure_fmt(*this); }

// The message already includes the inner error's own text, so the chain continues from that
// error's source; returning the error itself would show its text twice. A failure without an
// `error` member, such as a missing solution, has no source.
const platform::Error* SolverError::source() const {
    return std::visit(
        []<class F>(const F& failure) -> const platform::Error* {
            if constexpr (requires { failure.error.source(); })
                return failure.error.source();
            else
                return nullptr;
        },
        inner());
}

// Each kind of failure needs an overload in `FailureText`, or this visit does not compile.
std::string solver_failure_fmt(const SolverError& error) { return std::visit(FailureText{error}, error.inner()); }

} // namespace bundra::solve
