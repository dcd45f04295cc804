/*
 * Collects the keys of the embedded standard-library table into a set, built afresh on each call.
 */
#include "cli/commands/stdlib_iris.hpp"

#include "core/model/stdlib_projects.hpp"

namespace bundra::cli {

std::unordered_set<std::string> stdlib_iri_set() {
    std::unordered_set<std::string> iris;
    for (const auto& [iri, projects] : model::stdlib_projects())
        iris.insert(iri);
    return iris;
}

} // namespace bundra::cli
