/*
 * Applies a DependencyScope at two points: in the provided projects handed to the solve, and in
 * the filter over its result. Deps depends on the first alone, because the listing here does not
 * drop standard libraries for it.
 */
#include "core/operations/sources/dependency_sources.hpp"

#include "core/model/stdlib_projects.hpp"

#include <iterator>

namespace bundra::operations {

ProvidedProjects dependency_scope_provided(DependencyScope scope) {
    if (scope == DependencyScope::Deps) return model::stdlib_projects();
    return {};
}

std::expected<std::vector<std::string>, ListSourcesError>
list_dependency_sources(DependencyScope scope, std::span<const DependencyProject> solved) {
    std::vector<std::string> paths;
    if (scope == DependencyScope::None) return paths;
    const model::StdlibTable stdlib = scope == DependencyScope::Std ? model::stdlib_projects() : model::StdlibTable{};
    for (const DependencyProject& dependency : solved) {
        // Only Std consults the table; for Deps and DepsStd it is empty, and testing it alone
        // would skip each dependency.
        if (scope == DependencyScope::Std && !stdlib.contains(dependency.iri)) continue;
        auto listed = list_project_sources(dependency.project);
        if (!listed) return std::unexpected(std::move(listed.error()));
        paths.insert(paths.end(), std::make_move_iterator(listed->begin()), std::make_move_iterator(listed->end()));
    }
    return paths;
}

} // namespace bundra::operations
