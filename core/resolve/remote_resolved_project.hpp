#pragma once

#include "core/project/blocking_project_reader.hpp"
#include "core/project/git_project.hpp"
#include "core/resolve/dispatching_project.hpp"
#include "core/resolve/http_project.hpp"
#include "core/resolve/remote_resolved_project_error.hpp"
#include "core/resolve/resolved_source_reader.hpp"

#include <variant>

namespace bundra::resolve {

namespace remote_resolved_kind {
struct Git {
    using Failure = RemoteResolvedProjectError::GitRead;
    project::GitProject project;
    const project::GitProject& reader() const { return project; }
};
struct Http {
    using Failure = RemoteResolvedProjectError::HTTPRead;
    project::BlockingProjectReader<HttpProject> project;
    const project::BlockingProjectReader<HttpProject>& reader() const { return project; }
};
} // namespace remote_resolved_kind

// A remote candidate: a git repository, read synchronously from its clone (its lock sources
// need no clone), or an HTTP project read on the runtime it is paired with.
class RemoteResolvedProject
    : public DispatchingProject<RemoteResolvedProject, RemoteResolvedProjectError, ResolvedSourceReader> {
public:
    using Git = remote_resolved_kind::Git;
    using Http = remote_resolved_kind::Http;
    using Kind = std::variant<Git, Http>;

    explicit RemoteResolvedProject(project::GitProject project) : kind_(Git{std::move(project)}) {}
    RemoteResolvedProject(HttpProject project, project::RuntimeHandle runtime)
        : kind_(Http{{std::move(project), std::move(runtime)}}) {}

    const Kind& kind() const { return kind_; }

private:
    Kind kind_;
};

} // namespace bundra::resolve
