#pragma once

#include "core/lock/compute_lock.hpp"
#include "core/lock/lock.hpp"
#include "core/model/lock_projects_error.hpp"
#include "core/model/project_usage.hpp"
#include "core/project/editable_project.hpp"
#include "core/project/local_project.hpp"
#include "core/project/lock_source.hpp"

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace bundra::lock {

// The project a user is working on, locked straight from its own files: a source directory used
// in place, or a local project (directory or archive) being installed. `identifiers` are the
// IRIs it is known under (its entry's identifiers, in order); none when nobody names it.
struct LockInputProject {
    using Kind = std::variant<std::reference_wrapper<const project::EditableProject>,
                              std::reference_wrapper<const project::LocalProject>>;

    std::optional<std::vector<std::string>> identifiers;
    Kind project;
};

// A lock holding the input project's entry (when there is one) and the usages to solve, each
// with the directory of the project that declares it, which its path form is read from.
struct InputLock {
    Lock lock;
    std::vector<solve::ResolutionInfo> usages;
};

// The lock computation's failure as the failure of locking a project.
model::LockProjectsError lock_projects_error(ComputeLockError error);

// Reads the input project and makes its entry. Failures come in this order: the project cannot
// be read, it has no information, its information does not check, it has no metadata, its
// sources cannot be listed.
std::expected<InputLock, model::LockProjectsError> input_lock(const std::optional<LockInputProject>& input,
                                                              const project::LockContext& roots);

// Locks the input project: its entry comes first, then one entry per project its usages solve
// to, through the basis's resolver. Without an input project the lock has no entries. `observer`
// hears of each entry appended after the input project's.
template <solve::SolverResolver R, ProvidedProjectKeys Provided>
std::expected<ComputedLock<typename R::Candidate>, model::LockProjectsError>
lock_local_project(const std::optional<LockInputProject>& input, LockBasis<R, Provided> basis,
                   LockedEntryObserver* observer = nullptr) {
    auto start = input_lock(input, basis.roots);
    if (!start) return std::unexpected(std::move(start.error()));
    auto computed =
        compute_lock_with_bases(std::move(start->lock), std::move(start->usages), std::move(basis), observer);
    if (!computed) return std::unexpected(lock_projects_error(std::move(computed.error())));
    return std::move(*computed);
}

} // namespace bundra::lock
