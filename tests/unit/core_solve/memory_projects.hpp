#pragma once

// Projects in memory and resolvers over them, for driving the solver without a network.

#include "core/resolve/memory_resolver.hpp"
#include "core/resolve/usage_resolver.hpp"
#include "core/solve/candidate_origin.hpp"
#include "platform/error/error.hpp"

#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bundra::solve::testing {

using RawUsage = model::InterchangeProjectUsageRaw;

inline RawUsage raw_uses(std::string iri, std::optional<std::string> constraint = std::nullopt) {
    return RawUsage{RawUsage::Resource{std::move(iri), std::move(constraint)}};
}

// A project named after `iri` at `version` (none: no information at all), using `usages`;
// `from_index` marks a source that may offer several versions.
inline FlaggedMemoryProject release(const std::string& iri, std::optional<std::string> version,
                                    std::vector<RawUsage> usages = {}, bool from_index = false) {
    FlaggedMemoryProject project;
    project.source_may_offer_multiple_versions = from_index;
    if (!version) return project;
    project.info = model::InterchangeProjectInfoRaw{};
    project.info->name = iri.substr(iri.rfind(':') + 1);
    project.info->version = std::move(*version);
    project.info->usage = std::move(usages);
    return project;
}

inline FlaggedMemoryProject indexed(const std::string& iri, std::string version, std::vector<RawUsage> usages = {}) {
    return release(iri, std::move(version), std::move(usages), true);
}

// The projects' versions by IRI, as a solve hands them back.
template <class Solved>
std::map<std::string, std::string> versions_of(const Solved& solved) {
    std::map<std::string, std::string> versions;
    for (const auto& [iri, project] : solved)
        versions.emplace(iri, project.info ? project.info->version : "(none)");
    return versions;
}

// A memory resolver that counts how often each identifier is asked for.
struct CountingResolver {
    using Inner = resolve::MemoryResolver<FlaggedMemoryProject>;
    using Candidate = Inner::Candidate;
    using Candidates = Inner::Candidates;
    using Error = Inner::Error;

    Inner inner;
    std::shared_ptr<std::map<std::string, int>> calls = std::make_shared<std::map<std::string, int>>();

    explicit CountingResolver(Inner::Map projects) : inner(std::move(projects)) {}

    resolve::ResolveResult<CountingResolver> resolve(const resolve::ResolvableUsage& usage) const {
        ++(*calls)[resolve::memory_resolver_key(usage).value_or("")];
        return inner.resolve(usage);
    }
};

// Answers from a script: an identifier's items (a project, or an error in its place), a
// resolver failure, or not found.
struct ScriptedResolver {
    using Item = std::expected<FlaggedMemoryProject, platform::MessageError>;
    using Candidate = FlaggedMemoryProject;
    using Candidates = resolve::CandidateList<Item>;
    using Error = platform::MessageError;

    std::map<std::string, std::vector<Item>> items;
    std::map<std::string, std::string> failures;

    resolve::ResolveResult<ScriptedResolver> resolve(const resolve::ResolvableUsage& usage) const {
        using Outcome = resolve::ResolutionOutcome<Candidates>;
        const std::string key = resolve::memory_resolver_key(usage).value_or("");
        if (const auto failure = failures.find(key); failure != failures.end())
            return std::unexpected(platform::MessageError(failure->second));
        if (const auto found = items.find(key); found != items.end())
            return Outcome(Outcome::Resolved{Candidates(found->second)});
        return Outcome(Outcome::NotFound{"not in the script"});
    }
};

} // namespace bundra::solve::testing
