#pragma once

#include "core/index/index_entry_error.hpp"
#include "core/project/local_project_error.hpp"
#include "core/project/project_error.hpp"
#include "core/resolve/carried_error.hpp"
#include "core/resolve/remote_resolved_project_error.hpp"

#include <variant>

namespace bundra::resolve {

namespace resolved_failure {
using FileProject = Carried<"FileProject", project::LocalProjectError>;
using RemoteProject = Carried<"RemoteProject", RemoteResolvedProjectError>;
using IndexProject = Carried<"IndexProject", index::IndexEntryError>;
// A cached kind's reads fail only in its local copy; listing its lock sources asks the origin,
// whose failure it carries in the same variant.
using CachedRemoteProject =
    Carried<"CachedRemoteProject", std::variant<project::ProjectError, RemoteResolvedProjectError>>;
using CachedIndexProject = Carried<"CachedIndexProject", std::variant<project::ProjectError, index::IndexEntryError>>;
using DanglingLocalProject = Carried<"DanglingLocalProject", project::ProjectError>;
} // namespace resolved_failure

// The failure of a resolved project, under the kind that failed; it prints exactly as the
// carried failure.
class ResolvedProjectError final
    : public CarryingError<resolved_failure::FileProject, resolved_failure::RemoteProject,
                           resolved_failure::IndexProject, resolved_failure::CachedRemoteProject,
                           resolved_failure::CachedIndexProject, resolved_failure::DanglingLocalProject> {
public:
    using FileProject = resolved_failure::FileProject;
    using RemoteProject = resolved_failure::RemoteProject;
    using IndexProject = resolved_failure::IndexProject;
    using CachedRemoteProject = resolved_failure::CachedRemoteProject;
    using CachedIndexProject = resolved_failure::CachedIndexProject;
    using DanglingLocalProject = resolved_failure::DanglingLocalProject;
    using CarryingError::CarryingError;
};

} // namespace bundra::resolve
