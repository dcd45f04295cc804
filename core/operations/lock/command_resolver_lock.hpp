#pragma once

#include "core/lock/compute_lock.hpp"
#include "core/lock/lock.hpp"
#include "core/lock/lock_basis.hpp"
#include "core/lock/lock_local_project.hpp"
#include "core/lock/locked_entry_observer.hpp"
#include "core/model/lock_projects_error.hpp"
#include "core/model/project_usage.hpp"
#include "core/operations/lock/command_resolver.hpp"
#include "core/operations/provided_projects.hpp"
#include "core/project/lock_source.hpp"

#include <expected>
#include <optional>
#include <vector>

namespace bundra::operations {

// The lock pipeline over the command resolver. The solver and the lock assembly over its stacked
// resolver types are instantiated here once: they are the slowest code of the tree to compile.

// What a command's lock is computed over: the command resolver, the provided projects and the roots.
using CommandLockBasis = lock::LockBasis<CommandResolver, ProvidedProjects>;

// The input project's entry first, then one entry per project its usages solve to; `observer`
// hears of each of the latter as soon as it is in the lock.
std::expected<lock::Lock, model::LockProjectsError> lock_input_project(const std::optional<lock::LockInputProject>& input,
                                                                       CommandLockBasis basis,
                                                                       lock::LockedEntryObserver* observer = nullptr);

// `lock` with one entry appended per project that `usages` solve to.
std::expected<lock::Lock, lock::ComputeLockError>
lock_usages(lock::Lock lock, std::vector<model::InterchangeProjectUsage> usages, CommandLockBasis basis);

} // namespace bundra::operations
