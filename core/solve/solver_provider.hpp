#pragma once

#include "core/model/solver_resolution_error.hpp"
#include "core/solve/candidate_fetch.hpp"
#include "core/solve/dependency_identifier.hpp"
#include "core/solve/discrete_hash_set.hpp"
#include "core/solve/solver_candidate.hpp"
#include "platform/pubgrub/dependency_provider.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace bundra::solve {

// The solver decides the greatest priority first; the provider wants the smallest weight first:
// exclusion sets (weight 0), then listed sets by their number of positions.
std::uint64_t solver_priority(const DiscreteHashSet& range);

// The smallest listed position, or none when the set lists none; positions of a listed set come
// from an earlier fetch, so nothing is fetched.
std::optional<CandidatePosition> choose_listed_position(const DiscreteHashSet& range);

// The root asked outside its one version: it has no other.
std::optional<CandidatePosition> choose_root_position();

// The highest version among `candidates` that `range` does not exclude (candidate order among
// equal versions), or none.
std::optional<CandidatePosition> choose_highest_position(const ResolutionInfo& package, const DiscreteHashSet& range,
                                                         const std::vector<CandidateView>& candidates);

// What `usage` allows of its package's `candidates`: the matches of its version constraint; of
// the default "*" when it has none and some candidate comes from an index; else every candidate.
DiscreteHashSet usage_version_set(const CoalescingUsage& usage, const std::vector<CandidateView>& candidates);

// Answers the solver's questions for one solve over `R`'s projects: candidates are fetched
// lazily, once per identifier, and kept until `take_candidates`.
template <SolverResolver R>
class SolverProvider {
public:
    using Package = DependencyIdentifier;
    using VersionSet = DiscreteHashSet;
    using Priority = std::uint64_t;
    using Error = model::SolverResolutionError;
    using Project = typename R::Candidate;
    using DependencyAnswer = std::expected<platform::pubgrub::Dependencies<Package, VersionSet>, Error>;

    explicit SolverProvider(R resolver) : resolver_(std::move(resolver)) {}

    Priority prioritize(const Package&, const VersionSet& range) const { return solver_priority(range); }

    std::expected<std::optional<CandidatePosition>, Error> choose_version(const Package& package,
                                                                          const VersionSet& range) {
        if (!range.is_complement()) return choose_listed_position(range);
        const CoalescingUsage* usage = package.remote();
        if (!usage) return choose_root_position();
        auto candidates = fetch(*usage);
        if (!candidates) return std::unexpected(std::move(candidates.error()));
        return choose_highest_position(usage->usage, range, *candidates);
    }

    DependencyAnswer get_dependencies(const Package& package, const CandidatePosition& version) {
        const CoalescingUsage* usage = package.remote();
        if (!usage) return solver_filter_candidates(std::get<Package::Requested>(package.variant).usages);
        auto candidates = fetch(*usage);
        if (!candidates) return std::unexpected(std::move(candidates.error()));
        if (version >= candidates->size()) throw platform::InternalError("internal solver error");
        return solver_filter_candidates((*candidates)[version].usages);
    }

    // One (package, version set) pair per usage, in usage order; the first fetch that fails
    // ends the list with its error.
    DependencyAnswer solver_filter_candidates(const std::vector<CoalescingUsage>& usages) {
        prefetch(usages);
        platform::pubgrub::DependencyList<Package, VersionSet> dependencies;
        dependencies.reserve(usages.size());
        for (const auto& usage : usages) {
            auto candidates = fetch(usage);
            if (!candidates) return std::unexpected(std::move(candidates.error()));
            prefetch_common_usages(*candidates);
            dependencies.emplace_back(Package{Package::Remote{usage}}, usage_version_set(usage, *candidates));
        }
        return dependencies;
    }

    // Every list fetched so far, leaving none behind.
    CandidateCache<Project> take_candidates() { return std::exchange(cache_, {}); }

private:
    // The candidates of every usage are fetched next, one after the other: the resolver may ask
    // for all of them now.
    void prefetch(const std::vector<CoalescingUsage>& usages) {
        if (usages.size() < 2) return;
        for (const auto& usage : usages) {
            if (!cache_.contains(usage.id) && asked_ahead_.insert(usage.id).second)
                resolve::prefetch_candidates(resolver_,
                                             resolve::ResolvableUsage{usage.usage.usage, usage.usage.base_path});
        }
    }

    // A dependency whose candidates all use the same packages leads to those packages whichever
    // version is chosen for it.
    void prefetch_common_usages(const std::vector<CandidateView>& candidates) {
        if (candidates.empty()) return;
        const auto& first = candidates.front().usages;
        for (const CandidateView& candidate : candidates) {
            if (candidate.usages != first) return;
        }
        prefetch(first);
    }

    std::expected<std::vector<CandidateView>, Error> fetch(const CoalescingUsage& usage) {
        return solver_fetch_candidates(resolver_, cache_, usage);
    }

    R resolver_;
    CandidateCache<Project> cache_;
    // Packages whose candidates were asked for ahead once already.
    std::unordered_set<Identifier> asked_ahead_;
};

} // namespace bundra::solve
