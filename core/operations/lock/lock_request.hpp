#pragma once

#include "core/config/config.hpp"
#include "core/lock/locked_entry_observer.hpp"
#include "core/operations/lock/resolution_options.hpp"
#include "core/operations/provided_projects.hpp"
#include "core/operations/run_context.hpp"

#include <optional>
#include <string>
#include <vector>

namespace bundra::operations {

// What a lock is asked: the project at `project_root` resolved afresh with `options` under
// `config`, its entry under the identifiers `workspace_iris` a workspace lists for it (none
// outside one).
struct LockRequest {
    const ResolutionOptions& options;
    const config::Config& config;
    const std::string& project_root;
    std::optional<std::vector<std::string>> workspace_iris;
};

// What the lock uses to do it: the run's context (whose environment the resolver reads) and
// resources, the projects the tooling provides, which answer first, and, when given, the observer
// that hears of each project the lock appends as soon as its entry is known. Each outlives the lock.
struct LockServices {
    const RunContext& context;
    const RunResources& resources;
    const ProvidedProjects& provided;
    lock::LockedEntryObserver* observer = nullptr;
};

} // namespace bundra::operations
