#pragma once

#include "core/operations/provided_projects.hpp"
#include "core/operations/sources/dependency_scope.hpp"
#include "core/operations/sources/list_project_sources.hpp"
#include "core/project/local_src_project.hpp"

#include <expected>
#include <span>
#include <string>
#include <vector>

namespace bundra::operations {

// A project a usage was solved to: the IRI it was solved for and the directory holding it.
struct DependencyProject {
    std::string iri;
    project::LocalSrcProject project;
};

// The projects the solve treats as provided for a scope: the standard libraries when they are
// to be left out (`Deps`), none otherwise, so that they are solved like any dependency.
ProvidedProjects dependency_scope_provided(DependencyScope scope);

// The source paths of the solved dependencies the scope keeps, project after project in the
// solver's order: all of them, or with `Std` only the standard libraries; nothing with `None`.
// The first project that cannot be listed fails the whole listing.
std::expected<std::vector<std::string>, ListSourcesError>
list_dependency_sources(DependencyScope scope, std::span<const DependencyProject> solved);

} // namespace bundra::operations
