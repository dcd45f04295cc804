#pragma once

#include "core/model/stdlib_projects.hpp"
#include "core/project/memory_project.hpp"
#include "core/resolve/flattened_resolver.hpp"
#include "core/resolve/memory_resolver.hpp"
#include "core/resolve/priority_resolver.hpp"
#include "core/solve/solve_usages.hpp"

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace bundra::solve {

// A copy of the standard-library table as a memory resolver's projects.
resolve::MemoryResolver<project::MemoryProject> stdlib_resolver(const model::StdlibTable& stdlib);

// Solves `usages` against the standard libraries first and then `environment` (a resolver over
// an environment's installed projects), and lists only what the environment supplied, by IRI
// text; the standard libraries are solved but not listed. The environment's candidates may be
// results: a failed one is left out as the solver leaves out any failed candidate. No base path: the usages are the
// caller's own. A failure is `solve_usages`'s, unchanged.
template <resolve::UsageResolver EnvResolver>
std::expected<std::vector<std::pair<Identifier, typename EnvResolver::Candidate>>, SolverError>
solve_usages_in_env(std::vector<model::InterchangeProjectUsage> usages, EnvResolver environment,
                    const model::StdlibTable& stdlib) {
    using Priority = resolve::PriorityResolver<resolve::MemoryResolver<project::MemoryProject>, EnvResolver>;
    using Resolver = resolve::FlattenedResolver<Priority>;
    using Lower = typename Resolver::Candidate::Lower;
    auto solved = solve_usages(std::move(usages), std::nullopt,
                               Resolver{Priority{stdlib_resolver(stdlib), std::move(environment)}});
    if (!solved) return std::unexpected(std::move(solved.error()));
    std::vector<std::pair<Identifier, typename EnvResolver::Candidate>> supplied;
    for (auto& [iri, project] : *solved) {
        if (auto* lower = std::get_if<Lower>(&project.variant()))
            supplied.emplace_back(iri, std::move(lower->candidate));
    }
    return supplied;
}

} // namespace bundra::solve
