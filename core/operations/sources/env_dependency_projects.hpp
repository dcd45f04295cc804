#pragma once

#include "core/env/local_directory_env.hpp"
#include "core/model/project_info.hpp"
#include "core/operations/sources/dependency_scope.hpp"
#include "core/operations/sources/dependency_sources.hpp"
#include "core/solve/solver_error.hpp"

#include <expected>
#include <optional>
#include <vector>

namespace bundra::operations {

// The installed projects that `usages` solve to in the environment, for a scope other than
// `None`: the scope's provided projects are solved from memory (so they are found first and
// never listed), everything else must come from the environment. Without an environment only
// the provided projects are there to solve with. The solved map has no order of its own, so
// the projects come by IRI.
std::expected<std::vector<DependencyProject>, solve::SolverError>
env_dependency_projects(std::vector<model::InterchangeProjectUsage> usages,
                        const std::optional<env::LocalDirectoryEnvironment>& environment, DependencyScope scope);

} // namespace bundra::operations
