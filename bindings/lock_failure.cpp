/*
 * Decides how a failed lock is presented to Python. A solver error is first dug out of the nested
 * lock errors, then searched for an HTTP request that caused it. The first test that settles the
 * matter wins: no solver error, then a failed request, then a plain solve failure carrying the
 * data for its keywords.
 */
#include "bindings/lock_failure.hpp"

#include "bindings/error_text.hpp"
#include "bindings/registered_errors.hpp"
#include "bindings/rejected_fetch.hpp"
#include "core/lock/compute_lock_error.hpp"
#include "core/model/lock_projects_error.hpp"
#include "core/solve/solver_conflict.hpp"
#include "core/solve/solver_error.hpp"

namespace bundra::py {
namespace {

using Form = auth::RejectedFetch::Form;

// Unwraps four layers: `LockProjectsError`, its `LockError`, the `ComputeLockError` inside and its
// `Solver` alternative. Any other shape gives null. The result points into `failure` and is valid
// only as long as that lives.
const solve::SolverError* solver_failure_of(const platform::Error& failure) {
    const auto* locking = dynamic_cast<const model::LockProjectsError*>(&failure);
    if (locking == nullptr) return nullptr;
    const auto* held = std::get_if<model::LockProjectsError::LockError>(&locking->variant());
    if (held == nullptr || !held->error) return nullptr;
    const auto* computing = dynamic_cast<const lock::ComputeLockError*>(held->error.get());
    if (computing == nullptr) return nullptr;
    const auto* solver = std::get_if<lock::ComputeLockError::Solver>(&computing->variant());
    return solver != nullptr ? &solver->error : nullptr;
}

// The request behind a retrieval that failed for want of an HTTP answer, if it did.
std::optional<auth::RejectedFetch> failed_http_request(const solve::SolverError& error) {
    using Retrieval = std::decay_t<decltype(std::get<1>(error.inner()))>;
    // `Retrieval` is the type at index 1, the same index `solve_kind` names "retrieval";
    // reordering the variant affects both.
    const auto* retrieval = std::get_if<Retrieval>(&error.inner());
    if (retrieval == nullptr) return std::nullopt;
    const auto* resolution = std::get_if<model::SolverResolutionError::Resolution>(&retrieval->error.variant());
    if (resolution == nullptr || !resolution->error) return std::nullopt;
    auth::RejectedFetch fetch = describe_rejected_fetch(*resolution->error);
    // Other forms count as no HTTP failure, so the caller reports them as an ordinary solve
    // failure.
    if (fetch.form != Form::Status && fetch.form != Form::NoResponse) return std::nullopt;
    return fetch;
}

// Chosen by position in the variant: 0 and 1 have names, and every later index reads
// "choosing_version".
const char* solve_kind(const solve::SolverError& error) {
    switch (error.inner().index()) {
    case 0: return "no_solution";
    case 1: return "retrieval";
    default: break;
    }
    return "choosing_version";
}

// `Resolution` leaves the switch and shares the final return, which also covers a value outside
// the enumeration.
pyapi::PythonError raise_rejection(const auth::RaisedFailure& raised) {
    switch (raised.raised_class) {
    case auth::RaisedClass::Auth: return raise_auth_error(raised.message);
    case auth::RaisedClass::IndexProtocol: return raise_index_protocol_error(raised.message);
    case auth::RaisedClass::Resolution: break;
    }
    return raise_resolution_error(raised.message);
}

} // namespace

OperationFailure classify_lock_failure(const platform::Error& failure, const auth::AuthSpec& spec,
                                       const auth::AuthPolicy& policy) {
    // Built up front because all three outcomes use it, the rejection text included.
    std::string message = one_line_chain(failure);
    const solve::SolverError* solver = solver_failure_of(failure);
    if (solver == nullptr) return {OperationFailure::Raised{raise_project_error_with_lock(message)}};
    // Must precede the `Solve` return, which would otherwise report a refused request as a
    // dependency conflict.
    if (auto fetch = failed_http_request(*solver)) {
        return {OperationFailure::Raised{
            raise_rejection(auth::auth_rejection_message(*fetch, message, spec, policy.url_credentials()))}};
    }
    return {OperationFailure::Solve{std::move(message), solve::solver_failure_fmt(*solver),
                                    solve::solver_error_conflicts(*solver), solve_kind(*solver)}};
}

} // namespace bundra::py
