#pragma once

#include "core/index/index_entry_error.hpp"
#include "core/project/local_project_error.hpp"
#include "core/project/project_error.hpp"
#include "core/resolve/carried_error.hpp"
#include "core/resolve/remote_resolved_project_error.hpp"

#include <variant>

namespace bundra::resolve {

namespace resolved_failure {
struct FileProject {
    static constexpr std::string_view name = "FileProject";
    project::LocalProjectError error;
};
struct RemoteProject {
    static constexpr std::string_view name = "RemoteProject";
    RemoteResolvedProjectError error;
};
struct IndexProject {
    static constexpr std::string_view name = "IndexProject";
    index::IndexEntryError error;
};
// A cached kind's reads fail only in its local copy; listing its lock sources asks the origin,
// whose failure it carries in the same variant.
struct CachedRemoteProject {
    static constexpr std::string_view name = "CachedRemoteProject";
    std::variant<project::ProjectError, RemoteResolvedProjectError> error;
};
struct CachedIndexProject {
    static constexpr std::string_view name = "CachedIndexProject";
    std::variant<project::ProjectError, index::IndexEntryError> error;
};
struct DanglingLocalProject {
    static constexpr std::string_view name = "DanglingLocalProject";
    project::ProjectError error;
};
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
