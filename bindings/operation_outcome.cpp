/*
 * Turns the outcome of lock, sync and environment operations into Python values and exceptions.
 * The work that failed records a plain `OperationFailure`; `lock_outcome_to_python` later visits
 * it and picks the exception class, the message and the keywords. Those keywords are built by the
 * same dict and list converters that serve successful results, so a partial sync looks just like a
 * complete one. The code creates Python objects throughout, so it needs the interpreter lock.
 */
#include "bindings/operation_outcome.hpp"

#include "bindings/project_model_values.hpp"
#include "bindings/registered_errors.hpp"
#include "platform/url/redact.hpp"
#include "pyapi/value_extract.hpp"

namespace bundra::py {
namespace {

using pyapi::PyResult;
using pyapi::PythonError;
using pyapi::Ref;

PyResult<Ref> flag(bool value) { return Ref::borrow(value ? Py_True : Py_False); }

// A template, so the installed, pruned and kept collections need not share a type; their elements
// only have to convert to `SyncedProjectView`.
template <class Projects>
PyResult<Ref> synced_list(const Projects& projects) {
    return pyapi::build_python_list_of(projects, [](const operations::SyncedProjectView project) {
        return iri_version_to_python(project.iri, project.version);
    });
}

// `kind` tells the reader which other keys exist, so Python code should test it first: "NotFound"
// has a `reason` but neither `constraint` nor `required_by`.
PyResult<Ref> conflict_to_python(const solve::SolverConflict& conflict) {
    using C = solve::SolverConflict;
    return std::visit(
        [](const auto& record) -> PyResult<Ref> {
            using R = std::decay_t<decltype(record)>;
            if constexpr (std::is_same_v<R, C::Constraint>) {
                return pyapi::make_dict({
                    {"kind", [] { return pyapi::text_to_python("Constraint"); }},
                    {"iri", [&] { return pyapi::text_to_python(record.iri); }},
                    {"constraint", [&] { return pyapi::text_to_python(record.constraint); }},
                    {"required_by", [&] { return pyapi::optional_text_to_python(record.required_by); }},
                });
            } else if constexpr (std::is_same_v<R, C::NotFound>) {
                return pyapi::make_dict({
                    {"kind", [] { return pyapi::text_to_python("NotFound"); }},
                    {"iri", [&] { return pyapi::text_to_python(record.iri); }},
                    {"reason", [&] { return pyapi::text_to_python(record.reason); }},
                });
            } else {
                // Takes every alternative not named above. A new conflict type with other fields
                // fails to compile here, while one with the same fields would be labelled
                // "NoVersions".
                return pyapi::make_dict({
                    {"kind", [] { return pyapi::text_to_python("NoVersions"); }},
                    {"iri", [&] { return pyapi::text_to_python(record.iri); }},
                    {"constraint", [&] { return pyapi::text_to_python(record.constraint); }},
                    {"defaulted", [&] { return flag(record.defaulted); }},
                    {"found", [&] { return pyapi::text_list_to_python(record.found); }},
                    {"required_by", [&] { return pyapi::optional_text_to_python(record.required_by); }},
                });
            }
        },
        conflict.variant);
}

// Raises `kind` with the keyword dict `make` builds; a failure to build it is raised instead.
template <class Make>
PythonError raise_with_keywords(ErrorKind kind, const std::string& message, Make&& make) {
    // The dict is made before the exception, so if Python cannot build it, that error replaces the
    // intended one and `message` is dropped.
    PyResult<Ref> keywords = make();
    if (!keywords) return std::move(keywords.error());
    // `keywords` keeps ownership during the call; `get` only lends the pointer.
    return raise_registered(kind, message, keywords->get());
}

} // namespace

// Also used for the `partial` keyword of a failed sync, so a key added here appears in both
// places.
PyResult<Ref> sync_outcome_to_python(const operations::SyncOutcome& outcome) {
    return pyapi::make_dict({
        {"installed", [&] { return synced_list(outcome.installed); }},
        {"pruned", [&] { return synced_list(outcome.pruned); }},
        {"kept", [&] { return synced_list(outcome.kept); }},
    });
}

PyResult<Ref> solver_conflicts_to_python(const std::vector<solve::SolverConflict>& conflicts) {
    return pyapi::build_python_list_of(conflicts, conflict_to_python);
}

// Takes the failure by value because the visitor moves the stored exception out of it. The result
// is returned, not raised: the caller decides when to call `raise`.
PythonError lock_outcome_to_python(OperationFailure failure) {
    return std::visit(
        [](auto& variant) -> PythonError {
            using V = std::decay_t<decltype(variant)>;
            if constexpr (std::is_same_v<V, OperationFailure::Raised>) {
                // The exception was already made where the failure arose, so it passes through
                // with its class and message untouched and gains no keywords.
                return std::move(variant.exception);
            } else if constexpr (std::is_same_v<V, OperationFailure::Solve>) {
                // The three keywords carry the solve in different forms: `conflicts` as dicts to
                // inspect, `report` as text to show, and `kind` as a short word such as
                // "no_solution".
                return raise_with_keywords(ErrorKind::Solve, variant.message, [&] {
                    return pyapi::make_dict({
                        {"conflicts", [&] { return solver_conflicts_to_python(variant.conflicts); }},
                        // Shown like the message; the conflicts keep IRIs as the usages name them.
                        {"report",
                         [&] { return pyapi::text_to_python(platform::url::redact_userinfo_in_text(variant.report)); }},
                        {"kind", [&] { return pyapi::text_to_python(variant.kind); }},
                    });
                });
            } else if constexpr (std::is_same_v<V, OperationFailure::LockWrite>) {
                // `LockWrite` has no flag of its own, so `wrote` is fixed at true;
                // `written_lockfile_text` produces this failure only after a write was attempted.
                return raise_with_keywords(ErrorKind::Project, variant.message,
                                           [] { return pyapi::make_dict({{"wrote", [] { return flag(true); }}}); });
            } else if constexpr (std::is_same_v<V, OperationFailure::Sync>) {
                // Carries what had been done when the sync stopped, so the caller can tell a
                // partial change from none.
                return raise_with_keywords(ErrorKind::Sync, variant.message, [&] {
                    return pyapi::make_dict({
                        {"partial", [&] { return sync_outcome_to_python(variant.partial); }},
                        {"wrote", [&] { return flag(variant.wrote); }},
                    });
                });
            } else {
                // The remaining alternative needs a `message` and a `wrote` member; a new one
                // without them stops the build here.
                return raise_with_keywords(ErrorKind::Env, variant.message,
                                           [&] { return pyapi::make_dict({{"wrote", [&] { return flag(variant.wrote); }}}); });
            }
        },
        failure.variant);
}

} // namespace bundra::py
