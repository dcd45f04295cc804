/*
 * Takes the key from the identifier of the project the usage names, and answers none when there is
 * none.
 */
#include "core/resolve/memory_resolver.hpp"

#include "core/project/usage_project_iri.hpp"

namespace bundra::resolve {

std::optional<std::string> memory_resolver_key(const ResolvableUsage& usage) {
    auto identifier = project::usage_project_iri(usage.usage);
    if (!identifier) return std::nullopt;
    return std::move(*identifier);
}

} // namespace bundra::resolve
