/*
 * Copies the standard-library table into projects the resolver owns, keeping each list's order and
 * leaving the table untouched.
 */
#include "core/solve/solve_usages_in_env.hpp"

namespace bundra::solve {

resolve::MemoryResolver<project::MemoryProject> stdlib_resolver(const model::StdlibTable& stdlib) {
    resolve::MemoryResolver<project::MemoryProject>::Map projects;
    projects.reserve(stdlib.size());
    for (const auto& [iri, libraries] : stdlib) {
        // An IRI without libraries still gets an entry, with an empty list.
        auto& list = projects[iri];
        list.reserve(libraries.size());
        for (const auto& library : libraries)
            list.push_back(project::MemoryProject{library});
    }
    return resolve::MemoryResolver<project::MemoryProject>(std::move(projects));
}

} // namespace bundra::solve
