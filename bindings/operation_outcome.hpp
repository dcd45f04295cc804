#pragma once

#include "core/operations/sync/sync_outcome.hpp"
#include "core/solve/solver_conflict.hpp"
#include "pyapi/python_error.hpp"

#include <string>
#include <variant>
#include <vector>

namespace bundra::py {

// What went wrong in a lock or sync, collected while the interpreter lock was released. Only
// `Raised` holds a Python object; the others become one when the lock is held again.
struct OperationFailure {
    struct Raised {
        pyapi::PythonError exception;
    };
    struct Solve {
        std::string message;
        std::string report;
        std::vector<solve::SolverConflict> conflicts;
        std::string kind; // "no_solution", "retrieval" or "choosing_version"
    };
    struct LockWrite {
        std::string message;
    };
    struct Sync {
        std::string message;
        operations::SyncOutcome partial;
        bool wrote;
    };
    struct Env {
        std::string message;
        bool wrote;
    };
    std::variant<Raised, Solve, LockWrite, Sync, Env> variant;
};

// A failure that is a Python exception already.
inline std::unexpected<OperationFailure> raised(pyapi::PythonError error) {
    return std::unexpected(OperationFailure{OperationFailure::Raised{std::move(error)}});
}

// The exception a failure is raised as: the registered class of its kind with its keyword
// attributes (`conflicts`, `report`, `kind`; `wrote`; `partial`, `wrote`). Needs the lock.
pyapi::PythonError lock_outcome_to_python(OperationFailure failure);

// {"installed": [...], "pruned": [...], "kept": [...]}, each item {"iri": …, "version": …}.
pyapi::PyResult<pyapi::Ref> sync_outcome_to_python(const operations::SyncOutcome& outcome);

// One dict per conflict, "kind" first, then the record's fields.
pyapi::PyResult<pyapi::Ref> solver_conflicts_to_python(const std::vector<solve::SolverConflict>& conflicts);

} // namespace bundra::py
