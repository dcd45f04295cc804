/*
 * Answers the solver from releases written out by hand. The constructor groups them by IRI, and
 * `fetch` is the one way from that registry into the candidate cache: choosing from an exclusion
 * set, listing dependencies and building sets all go through it. Sets hold positions and not
 * versions, so the order within a package's list must stay the same from the first fetch to the
 * last lookup. `expect_failure` runs a whole solve over a provider and then reads its cache, so
 * the snapshots show what that provider has fetched by then, and nothing of packages whose fetch
 * failed.
 */
#pragma once

// A dependency provider over an in-memory registry that answers the solver as the package
// manager's provider does: positions index each package's candidate list, kept once fetched;
// the smallest listed set is decided first, exclusion sets before any; a listed set yields its
// smallest position, an exclusion set the highest version it allows; usages become sets by
// their constraint, the default "*" when a candidate comes from an index, else the full set.

#include "core/model/solver_resolution_error.hpp"
#include "core/solve/candidate_snapshot.hpp"
#include "core/solve/solver_candidate.hpp"
#include "core/solve/solver_error.hpp"
#include "platform/pubgrub/collapse_no_versions.hpp"
#include "platform/pubgrub/solver.hpp"
#include "platform/semver/version.hpp"
#include "platform/semver/version_req.hpp"
#include "tests/unit/core_solve/usages.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <expected>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bundra::solve::testing {

// One candidate of the registry: `iri` at `version`, needing `usages`.
struct Release {
    std::string iri;
    std::string version;
    std::vector<CoalescingUsage> usages = {};
    // One candidate with this flag is enough for its whole package: `version_set` then applies the
    // default constraint to the full list when a usage names none.
    bool from_index = false;
};

class RegistryProvider {
public:
    using Package = DependencyIdentifier;
    using VersionSet = DiscreteHashSet;
    using Priority = std::uint64_t;
    using Error = model::SolverResolutionError;
    using Candidates = std::vector<SolverCandidate<std::string>>;

    // Releases of one IRI keep the order they are given in, which fixes their positions: from a
    // 1.0.0, b 3.0.0, a 2.0.0, the versions of a are at 0 and 1.
    explicit RegistryProvider(const std::vector<Release>& releases) {
        for (const auto& release : releases) {
            registry_[release.iri].push_back(SolverCandidate<std::string>{
                platform::semver::Version::parse(release.version).value(), release.usages, release.from_index,
                HeldProject<std::string>(release.iri + "@" + release.version)});
        }
    }

    // Fetching the candidates of `iri` fails with `error`.
    void fail(const std::string& iri, Error error) { failures_.insert_or_assign(iri, std::move(error)); }

    // An exclusion set weighs 0 and gets the largest value; {0,2} weighs 2 and gets the largest
    // less 2. An empty listed set weighs 0 as well, so it ties with the exclusion sets.
    Priority prioritize(const Package&, const VersionSet& range) const {
        const Priority weight = range.is_complement() ? 0 : range.positions().size();
        return std::numeric_limits<Priority>::max() - weight; // the solver decides the greatest first
    }

    std::expected<std::optional<CandidatePosition>, Error> choose_version(const Package& package,
                                                                          const VersionSet& range) {
        if (!range.is_complement()) {
            // `min` needs at least one element, so an empty set has to be answered before it.
            if (range.positions().empty()) return std::nullopt;
            return std::ranges::min(range.positions());
        }
        const auto* usage = package.remote();
        if (!usage) return std::nullopt;
        auto candidates = fetch(*usage);
        if (!candidates) return std::unexpected(std::move(candidates.error()));
        std::vector<std::pair<CandidatePosition, platform::semver::Version>> by_version;
        for (CandidatePosition position = 0; position < (*candidates)->size(); ++position)
            by_version.emplace_back(position, (**candidates)[position].version);
        // The sort is stable, so equal versions stay in list order and the lower position is tried
        // first. With 1.0.0, 2.0.0 and 1.5.0 at 0 to 2, the order tried is 1, 2, 0; a range that
        // excludes 1 gives 2.
        std::ranges::stable_sort(by_version, std::ranges::greater{},
                                 &std::pair<CandidatePosition, platform::semver::Version>::second);
        for (const auto& [position, version] : by_version) {
            if (range.contains(position)) return position;
        }
        return std::nullopt;
    }

    std::expected<platform::pubgrub::Dependencies<Package, VersionSet>, Error>
    get_dependencies(const Package& package, const CandidatePosition& version) {
        const auto* usage = package.remote();
        // The requested package has no candidate list: its usages are held in the package itself,
        // and `version` plays no part.
        if (!usage) return filter(std::get<Package::Requested>(package.variant).usages);
        auto candidates = fetch(*usage);
        if (!candidates) return std::unexpected(std::move(candidates.error()));
        // The usages are passed by reference from inside the cache while `filter` may add entries
        // to it, so the cache must keep its elements in place as it grows.
        return filter((**candidates).at(version).usages);
    }

    const CandidateCache<std::string>& cache() const { return cache_; }

private:
    std::expected<const Candidates*, Error> fetch(const CoalescingUsage& request) {
        // The cache is asked first, so a failure registered after a package was fetched has no
        // effect on it. Failed fetches are not kept and are looked up again on the next request.
        if (const auto cached = cache_.find(request.id); cached != cache_.end()) return &cached->second;
        if (const auto failure = failures_.find(request.id); failure != failures_.end())
            return std::unexpected(failure->second);
        const auto found = registry_.find(request.id);
        if (found == registry_.end()) return std::unexpected(Error{Error::NoValidCandidates{usage_fmt(request.usage)}});
        Candidates copies;
        for (const auto& candidate : found->second)
            copies.push_back(SolverCandidate<std::string>{candidate.version, candidate.usages,
                                                          candidate.source_may_offer_multiple_versions,
                                                          HeldProject<std::string>(*candidate.project)});
        return &cache_.emplace(request.id, std::move(copies)).first->second;
    }

    std::expected<platform::pubgrub::Dependencies<Package, VersionSet>, Error>
    filter(const std::vector<CoalescingUsage>& usages) {
        platform::pubgrub::DependencyList<Package, VersionSet> dependencies;
        for (const auto& usage : usages) {
            auto candidates = fetch(usage);
            // One usage that cannot be fetched fails the whole list, so the error surfaces while
            // the needing package is being expanded.
            if (!candidates) return std::unexpected(std::move(candidates.error()));
            dependencies.emplace_back(Package{Package::Remote{usage}}, version_set(usage, **candidates));
        }
        return dependencies;
    }

    static VersionSet version_set(const CoalescingUsage& usage, const Candidates& candidates) {
        const auto* resource = std::get_if<model::InterchangeProjectUsage::Resource>(&usage.usage.usage.form);
        if (!resource) return VersionSet::full();
        std::optional<platform::semver::VersionReq> requirement = resource->version_constraint;
        if (!requirement &&
            std::ranges::any_of(candidates, &SolverCandidate<std::string>::source_may_offer_multiple_versions))
            requirement = platform::semver::VersionReq{}; // "*"
        if (!requirement) return VersionSet::full();
        // For ^1 over 1.0.0, 1.5.0 and 2.0.0 this lists {0,1}. When nothing matches, the result is
        // an empty listed set and not an error.
        VersionSet::Positions matching;
        for (CandidatePosition position = 0; position < candidates.size(); ++position) {
            if (requirement->matches(candidates[position].version)) matching.insert(position);
        }
        return VersionSet::inclusion(std::move(matching));
    }

    std::map<std::string, Candidates> registry_;
    std::map<std::string, Error> failures_;
    CandidateCache<std::string> cache_;
};

// Solves for `usages` and hands out the failure as the driver does: the proof's no-versions
// facts folded in, every fetched candidate snapshotted.
inline SolverError expect_failure(RegistryProvider& provider, std::vector<CoalescingUsage> usages) {
    auto solution = platform::pubgrub::solve(provider, requested(std::move(usages)), CandidatePosition{0});
    if (solution) {
        // `ADD_FAILURE` marks the test as failed but lets it run on, so an error with an empty
        // proof is still returned.
        ADD_FAILURE() << "expected the solve to fail";
        return SolverError(platform::pubgrub::NoSolution<DependencyIdentifier, DiscreteHashSet>{},
                           snapshot_candidates(provider.cache()));
    }
    SolverFailure failure = std::move(solution.error());
    // Only a no-solution proof has a derivation to fold; another kind of failure passes through
    // unchanged.
    if (auto* none = std::get_if<platform::pubgrub::NoSolution<DependencyIdentifier, DiscreteHashSet>>(&failure))
        none->derivation = platform::pubgrub::collapse_no_versions(none->derivation);
    return SolverError(std::move(failure), snapshot_candidates(provider.cache()));
}

} // namespace bundra::solve::testing
