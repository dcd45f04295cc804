/*
 * Solves usages against an installed environment and returns the resulting projects in a
 * repeatable order. The scope decides, through dependency_scope_provided, which projects the
 * solver is given up front.
 */
#include "core/operations/sources/env_dependency_projects.hpp"

#include "core/resolve/env_resolver.hpp"
#include "core/solve/solve_usages_in_env.hpp"

#include <algorithm>

namespace bundra::operations {

std::expected<std::vector<DependencyProject>, solve::SolverError>
env_dependency_projects(std::vector<model::InterchangeProjectUsage> usages,
                        const std::optional<env::LocalDirectoryEnvironment>& environment, DependencyScope scope) {
    // A missing environment is replaced by a default-constructed one, so the solver runs the same
    // way in both cases.
    auto solved = solve::solve_usages_in_env(std::move(usages),
                                             resolve::LocalEnvResolver{environment.value_or(env::LocalDirectoryEnvironment{})},
                                             dependency_scope_provided(scope));
    if (!solved) return std::unexpected(std::move(solved.error()));
    std::vector<DependencyProject> projects;
    projects.reserve(solved->size());
    for (auto& [iri, project] : *solved) projects.push_back(DependencyProject{iri, std::move(project)});
    // Sorted here because list_dependency_sources keeps the order it is given.
    std::ranges::sort(projects, {}, &DependencyProject::iri);
    return projects;
}

} // namespace bundra::operations
