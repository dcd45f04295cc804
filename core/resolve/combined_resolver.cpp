#include "core/resolve/combined_resolver.hpp"

#include "core/resolve/cached_match.hpp"
#include "core/resolve/log_targets.hpp"

#include "platform/error/error.hpp"
#include "platform/log/logger.hpp"

#include <algorithm>
#include <fmt/format.h>

namespace bundra::resolve {
namespace {

using CombinedOutcome = ResolutionOutcome<CombinedCandidates>;

bool debug_enabled() { return platform::log::enabled(platform::log::Level::Debug, log_targets::combined); }

template <class... Args>
void log_combined(fmt::format_string<Args...> format, Args&&... args) {
    platform::log::debug(log_targets::combined, format, std::forward<Args>(args)...);
}

// A resource usage that neither the file resolver nor the remote resolvers take: the indexes
// are asked about it in any case.
bool only_indexes_answer(const ResolvableUsage& usage) {
    const model::CheckedIri* iri = usage.resource_iri();
    if (iri == nullptr) return false;
    const std::string_view scheme = iri->scheme();
    for (const std::string_view taken : {"file", "http", "https", "ssh"}) {
        if (scheme_is(scheme, taken)) return false;
    }
    return !scheme.starts_with("git+") && !scheme.starts_with("GIT+");
}

CombinedOutcome resolved(CombinedCandidates::Mode mode, LocalCache cache) {
    return CombinedOutcome(
        outcome::Resolved<CombinedCandidates>{CombinedCandidates(std::move(mode), std::move(cache))});
}

// Every installed project listed for the usage that has a canonical checksum and a version, keyed
// by both; a later project with the same checksum takes the earlier one's place. The others are
// logged.
void fill_local_cache(LocalEnvResolver::Candidates candidates, const ResolvableUsage& usage, LocalCache& cache) {
    while (auto item = candidates.next()) {
        if (!*item) {
            if (debug_enabled())
                log_combined("local resolver rejected project {}: {}", usage.display(),
                             platform::format_error_chain(item->error()));
            continue;
        }
        auto checksum = (*item)->checksum_canonical_hex();
        if (!checksum) {
            if (debug_enabled())
                log_combined("local resolver rejected project {}: {}", usage.display(),
                             platform::format_error_chain(checksum.error()));
        } else if (!*checksum) {
            if (debug_enabled())
                log_combined("local resolver rejected project {}: no `.project.json` or `.meta.json`", usage.display());
        } else if (auto version = (*item)->read_version(); version && *version) {
            cache.insert(std::move(**checksum), std::move(**version), std::move(**item));
        } else if (debug_enabled()) {
            log_combined("local resolver rejected project {}: {}", usage.display(),
                         version ? std::string("no version in `.project.json`")
                                 : platform::format_error_chain(version.error()));
        }
    }
}

// The remote candidates led by the first one that is certainly a project, or none when no
// candidate is. The candidates found invalid are taken out; those behind the first valid one
// are left unchecked.
std::optional<CombinedCandidates::Remote> first_valid_remote(RemoteCandidates candidates,
                                                             const ResolvableUsage& usage) {
    while (auto item = candidates.next()) {
        if (!*item) {
            if (debug_enabled())
                log_combined("remote resolver skipping project for {} due to: {}", usage.display(),
                             platform::format_error_chain(item->error()));
            continue;
        }
        RemoteResolvedProject& candidate = **item;
        // The probe costs less than a full read and rules out most wrong guesses of the form.
        if (const auto* http = std::get_if<RemoteResolvedProject::Http>(&candidate.kind());
            http && probe_definitely_invalid(http->project))
            continue;
        auto files = candidate.read_project();
        if (!files) {
            if (debug_enabled())
                log_combined("remote resolver skipping project for {}: {}", usage.display(),
                             platform::format_error_chain(files.error()));
            continue;
        }
        if (!files->first || !files->second) {
            if (debug_enabled())
                log_combined("remote resolver skipping project for {} due to missing info/meta", usage.display());
            continue;
        }
        return CombinedCandidates::Remote{std::move(candidates), std::move(candidate)};
    }
    if (debug_enabled()) log_combined("remote resolver unable to find valid project for {}", usage.display());
    return std::nullopt;
}

} // namespace

ResolveResult<CombinedResolver> combined_resolver_resolve(const CombinedResolver& resolver,
                                                          const ResolvableUsage& usage) {
    bool recognised = false;

    if (resolver.file) {
        auto answer = resolver.file->resolve(usage);
        if (!answer) return std::unexpected(CombinedResolverError::File{std::move(answer.error())});
        if (auto* candidates = answer->candidates())
            return resolved(CombinedCandidates::File{std::move(*candidates)}, LocalCache());
        const std::string& reason = *answer->reason();
        if (std::holds_alternative<outcome::Unresolvable>(answer->variant()))
            return CombinedOutcome(outcome::Unresolvable{fmt::format(
                "file resolver refused to resolve the project, no other sources will be tried: {}", reason)});
        if (std::holds_alternative<outcome::NotFound>(answer->variant())) {
            if (debug_enabled()) log_combined("file resolver did not find the project: {}", reason);
            recognised = true;
        } else {
            if (debug_enabled())
                log_combined("file resolver does not support usage type of {}: {}", usage.display(), reason);
        }
    }

    LocalCache cache;
    if (resolver.local) {
        auto answer = *resolver.local->resolve_every_copy(usage);
        if (auto* candidates = answer.candidates()) {
            fill_local_cache(std::move(*candidates), usage, cache);
            recognised = true;
        } else {
            const std::string& reason = *answer.reason();
            if (std::holds_alternative<outcome::UnsupportedUsageType>(answer.variant())) {
                if (debug_enabled())
                    log_combined("local resolver does not support usage type of {}: {}", usage.display(), reason);
            } else {
                if (debug_enabled()) {
                    if (std::holds_alternative<outcome::NotFound>(answer.variant()))
                        log_combined("local resolver did not find {}: {}", usage.display(), reason);
                    else
                        log_combined("local resolver rejected {}: {}", usage.display(), reason);
                }
                recognised = true;
            }
        }
    }
    // Matches take entries out anywhere; the unclaimed rest is taken from the end, so reversed
    // it comes out in listing order.
    cache.reverse();

    if (resolver.remote) {
        if (auto found = first_valid_remote(remote_resolver_candidates(*resolver.remote, usage), usage))
            return resolved(std::move(*found), std::move(cache));
        recognised = true;
    }

    if (resolver.index) {
        auto answer = resolver.index->indexes.resolve(usage);
        if (!answer) return std::unexpected(CombinedResolverError::Index{std::move(answer.error())});
        if (auto* candidates = answer->candidates())
            return resolved(CombinedCandidates::Index{BlockingStream<IndexCandidates>(std::move(*candidates),
                                                                                      resolver.index->runtime)},
                            std::move(cache));
        const std::string& reason = *answer->reason();
        if (std::holds_alternative<outcome::UnsupportedUsageType>(answer->variant())) {
            if (debug_enabled()) log_combined("index resolver rejected {}: {}", usage.display(), reason);
        } else {
            if (debug_enabled()) log_combined("index resolver unable to resolve {}: {}", usage.display(), reason);
            recognised = true;
        }
    }

    if (!recognised) return CombinedOutcome(outcome::UnsupportedUsageType{"no resolver supports the project type"});
    if (!cache.empty()) return resolved(CombinedCandidates::LocalOnly{}, std::move(cache));
    return CombinedOutcome(outcome::NotFound{"no resolver was able to resolve the project"});
}

ResolveResult<CombinedResolver> CombinedResolver::resolve(const ResolvableUsage& usage) const {
    return combined_resolver_resolve(*this, usage);
}

bool CombinedResolver::prefetch(const ResolvableUsage& usage) const {
    if (!index || !only_indexes_answer(usage)) return true;
    const auto& resolvers = index->indexes.resolvers;
    // The next fetch that reaches the indexes asks the first one, which learns its endpoints then:
    // until that, the usage waits to be asked for ahead (the project's own usages, above all),
    // rather than being passed over as though it had been.
    if (!resolvers.empty() && resolvers.front().environment.known_endpoints() == nullptr) return false;
    return std::ranges::all_of(resolvers, [&](const IndexEnvResolver& inner) { return inner.prefetch(usage); });
}

bool CombinedResolver::resolves_from_requests_ahead(const ResolvableUsage& usage) const {
    if (!index || !only_indexes_answer(usage)) return false;
    return std::ranges::all_of(index->indexes.resolvers, [&](const IndexEnvResolver& inner) {
        return inner.resolves_from_requests_ahead(usage);
    });
}

bool CombinedResolver::answered_ahead(const ResolvableUsage& usage) const {
    if (!index || !only_indexes_answer(usage)) return false;
    return std::ranges::all_of(index->indexes.resolvers,
                               [&](const IndexEnvResolver& inner) { return inner.answered_ahead(usage); });
}

bool CombinedResolver::take_read_ahead(const ResolvableUsage& usage) const {
    if (!index || !only_indexes_answer(usage)) return false;
    const auto& resolvers = index->indexes.resolvers;
    // All or none: an index that would ask again leaves every answer where it is for `resolve`.
    if (!std::ranges::all_of(resolvers, [&](const IndexEnvResolver& inner) { return inner.holds_answer(usage); }))
        return false;
    for (const IndexEnvResolver& inner : resolvers)
        inner.take_read_ahead(usage);
    return true;
}

} // namespace bundra::resolve
