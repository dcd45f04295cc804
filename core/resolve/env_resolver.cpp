/*
 * Turns a usage into a project identifier and looks that identifier up in the local manifest or in
 * a package index. A usage that yields no identifier ends as unsupported and an identifier without
 * a match as not found; matches become the candidates. The index members about work done ahead
 * derive the identifier just as resolving does, so a prefetch and the later resolve ask about the
 * same project.
 */
#include "core/resolve/env_resolver.hpp"

#include "core/env/env_entry_queries.hpp"
#include "core/project/usage_project_iri.hpp"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace bundra::resolve {
namespace {

// Compares whole strings exactly; one entry may list several identifiers, and a match on one of
// them is enough.
bool carries(const env::EnvProject& entry, std::string_view identifier) {
    return std::ranges::find(entry.identifiers, identifier) != entry.identifiers.end();
}

} // namespace

// Neither early exit is an error: both are outcomes, which leaves the caller free to go on to
// another source.
ResolveResult<LocalEnvResolver> env_resolver_resolve(const LocalEnvResolver& resolver, const ResolvableUsage& usage) {
    using Outcome = ResolutionOutcome<LocalEnvResolver::Candidates>;
    using Item = LocalEnvResolver::Candidates::Item;
    const auto identifier = project::usage_project_iri(usage.usage);
    if (!identifier) return Outcome(outcome::UnsupportedUsageType{usage.display()});

    const auto& entries = resolver.environment.manifest.project;
    const std::vector<std::string> versions = env::env_iri_versions(entries, *identifier);
    if (versions.empty()) return Outcome(outcome::NotFound{std::string(env_lacks_project_reason)});

    // A version listed twice is served by its first entry both times; one pass finds them all.
    std::unordered_map<std::string_view, const env::EnvProject*> first_of_version;
    // `emplace` leaves an existing key alone, which is what makes the first entry win: with 1.0 at
    // `a`, 1.0 at `b` and 2.0 at `c`, the map holds 1.0 -> `a` and 2.0 -> `c`. The keys are views
    // into the manifest's own strings, so the manifest must outlive the map.
    for (const env::EnvProject& entry : entries)
        if (carries(entry, *identifier)) first_of_version.emplace(entry.version, &entry);

    std::vector<Item> candidates;
    candidates.reserve(versions.size());
    // Candidates follow the order of `versions`, not that of the unordered map. A version without
    // an entry takes its place as an error item, so the other candidates are still offered.
    for (const std::string& version : versions) {
        const auto found = first_of_version.find(version);
        if (found == first_of_version.end())
            candidates.emplace_back(std::unexpect,
                                    env::EnvLookupError(env::EnvLookupError::ProjectNotFound{*identifier}));
        else
            candidates.emplace_back(env::env_entry_path(resolver.environment, *found->second));
    }
    return Outcome(
        outcome::Resolved<LocalEnvResolver::Candidates>{LocalEnvResolver::Candidates(std::move(candidates))});
}

// Walks the manifest itself instead of going through the version map, so 1.0 at `a` and 1.0 at `b`
// come out as two candidates, `a` then `b`.
ResolveResult<LocalEnvResolver> LocalEnvResolver::resolve_every_copy(const ResolvableUsage& usage) const {
    using Outcome = ResolutionOutcome<LocalEnvResolver::Candidates>;
    const auto identifier = project::usage_project_iri(usage.usage);
    if (!identifier) return Outcome(outcome::UnsupportedUsageType{usage.display()});
    std::vector<LocalEnvResolver::Candidates::Item> candidates;
    for (const env::EnvProject& entry : environment.manifest.project)
        if (carries(entry, *identifier)) candidates.emplace_back(env::env_entry_path(environment, entry));
    if (candidates.empty()) return Outcome(outcome::NotFound{std::string(env_lacks_project_reason)});
    return Outcome(
        outcome::Resolved<LocalEnvResolver::Candidates>{LocalEnvResolver::Candidates(std::move(candidates))});
}

ResolveResult<IndexEnvResolver> env_resolver_resolve(const IndexEnvResolver& resolver, const ResolvableUsage& usage) {
    using Outcome = ResolutionOutcome<IndexEnvResolver::Candidates>;
    const auto identifier = project::usage_project_iri(usage.usage);
    if (!identifier) return Outcome(outcome::UnsupportedUsageType{usage.display()});

    // One pass over the listing: a long one costs its length, not its square.
    auto candidates = index::index_env_available_projects(resolver.environment, *identifier);
    // Failing to get the listing is kept apart from an empty listing: the first is an error, the
    // second an ordinary not-found outcome.
    if (!candidates) return std::unexpected(std::move(candidates.error()));
    if (candidates->empty()) return Outcome(outcome::NotFound{std::string(env_lacks_project_reason)});
    return Outcome(outcome::Resolved<IndexEnvResolver::Candidates>{std::move(*candidates)});
}

ResolveResult<LocalEnvResolver> LocalEnvResolver::resolve(const ResolvableUsage& usage) const {
    return env_resolver_resolve(*this, usage);
}

ResolveResult<IndexEnvResolver> IndexEnvResolver::resolve(const ResolvableUsage& usage) const {
    return env_resolver_resolve(*this, usage);
}

// No identifier counts as success, because there is nothing to fetch; false is left to mean that
// the index could not take the request now.
bool IndexEnvResolver::prefetch(const ResolvableUsage& usage) const {
    const auto identifier = project::usage_project_iri(usage.usage);
    return !identifier || index::index_env_prefetch_versions(environment, *identifier);
}

// Unlike in `prefetch`, a missing identifier gives false here and in the members below, since the
// index has no answer to give for such a usage.
bool IndexEnvResolver::resolves_from_requests_ahead(const ResolvableUsage& usage) const {
    const auto identifier = project::usage_project_iri(usage.usage);
    return identifier && index::index_env_versions_come_ahead(environment, *identifier);
}

bool IndexEnvResolver::answered_ahead(const ResolvableUsage& usage) const {
    const auto identifier = project::usage_project_iri(usage.usage);
    return identifier && index::index_env_versions_arrived(environment, *identifier);
}

bool IndexEnvResolver::holds_answer(const ResolvableUsage& usage) const {
    const auto identifier = project::usage_project_iri(usage.usage);
    return identifier && environment.has_versions_of(*identifier);
}

bool IndexEnvResolver::take_read_ahead(const ResolvableUsage& usage) const {
    const auto identifier = project::usage_project_iri(usage.usage);
    return identifier && environment.take_read_ahead(*identifier);
}

} // namespace bundra::resolve
