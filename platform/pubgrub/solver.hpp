#pragma once

#include "platform/error/internal_error.hpp"
#include "platform/pubgrub/dependency_provider.hpp"
#include "platform/pubgrub/detail/changed_packages.hpp"
#include "platform/pubgrub/detail/contradicted_incompatibilities.hpp"
#include "platform/pubgrub/detail/decision_queue.hpp"
#include "platform/pubgrub/detail/derivation_builder.hpp"
#include "platform/pubgrub/detail/incompatibility_store.hpp"
#include "platform/pubgrub/detail/package_interner.hpp"
#include "platform/pubgrub/detail/partial_solution.hpp"
#include "platform/pubgrub/solve_error.hpp"

#include <expected>
#include <optional>
#include <algorithm>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace platform::pubgrub {

// The chosen version of every selected package, the root included.
template <class P, class V>
using Solution = std::unordered_map<P, V>;

namespace detail {

template <DependencyProvider DP>
class Solver {
public:
    using P = typename DP::Package;
    using VS = typename DP::VersionSet;
    using V = VersionOf<VS>;
    using Error = SolveError<P, VS, typename DP::Error>;
    using Result = std::expected<Solution<P, V>, Error>;

    explicit Solver(DP& provider) : provider_(provider) {}

    Result run(const P& root, const V& root_version) {
        root_ = intern(root);
        root_version_ = root_version;
        incompatibilities_.add(not_root<VS>(root_, root_version));
        PackageId next = root_;
        while (true) {
            if (auto failure = propagate(next)) {
                return std::unexpected(
                    Error{NoSolution<P, VS>{DerivationBuilder<P, VS>(incompatibilities_, packages_).build(*failure)}});
            }
            const auto picked =
                queue_.next([this](PackageId p) { return solution_.is_pending(p); },
                            [this](PackageId p) { return provider_.prioritize(packages_.package(p), allowed(p)); });
            if (!picked) return solution();
            if (auto failed = decide_next(*picked)) return std::unexpected(std::move(*failed));
            next = *picked;
        }
    }

private:
    PackageId intern(const P& package) {
        const auto interned = packages_.intern(package);
        if (interned.is_new) {
            solution_.add_package();
            incompatibilities_.add_package();
            queue_.add_package();
            changed_.add_package();
            expanded_.emplace_back();
        }
        return interned.id;
    }

    const VS& allowed(PackageId package) const { return solution_.accumulated(package)->set; }

    // Unit propagation: derives whatever the incompatibilities force, starting from `changed`
    // packages, and resolves conflicts on the way. Returns the incompatibility that proves the
    // root cannot be selected, if one turns up.
    std::optional<IncompatibilityId> propagate(PackageId start) {
        ChangedPackages& changed = changed_;
        changed.push(start);
        while (!changed.empty()) {
            const PackageId package = changed.pop();
            const auto ids = incompatibilities_.of_package(package);
            // Newest first: learned incompatibilities are the likeliest to apply.
            for (std::size_t index = ids.size(); index-- > 0;) {
                const IncompatibilityId id = ids[index];
                if (contradicted_.holds(id, solution_.level())) continue;
                const Relation relation = solution_.relation(incompatibilities_[id]);
                if (relation.kind == RelationKind::Contradicted) {
                    contradicted_.note(id, solution_.level());
                    continue;
                }
                if (relation.kind == RelationKind::Satisfied) {
                    auto resolved = resolve_conflict(id);
                    if (!resolved) return resolved.error();
                    changed.clear();
                    changed.push(derive_from_almost_satisfied(*resolved));
                    break;
                }
                if (relation.kind == RelationKind::AlmostSatisfied) {
                    const PackageId derived = incompatibilities_[id].terms[relation.term_index].first;
                    if (derive(derived, id, relation.term_index)) changed.push(derived);
                }
            }
        }
        return std::nullopt;
    }

    bool derive(PackageId package, IncompatibilityId cause, std::size_t term_index) {
        const Term<VS>& term = incompatibilities_[cause].terms[term_index].second;
        if (!solution_.derive(package, term.negate(), cause)) return false;
        queue_.mark_changed(package);
        return true;
    }

    PackageId derive_from_almost_satisfied(IncompatibilityId id) {
        const Relation relation = solution_.relation(incompatibilities_[id]);
        if (relation.kind != RelationKind::AlmostSatisfied) {
            throw InternalError("pubgrub: a learned incompatibility does not apply after backtracking");
        }
        const PackageId package = incompatibilities_[id].terms[relation.term_index].first;
        // Without progress here the same conflict would come back forever.
        if (!derive(package, id, relation.term_index)) {
            throw InternalError("pubgrub: a learned incompatibility narrows nothing; the version set type is unsound");
        }
        return package;
    }

    bool is_terminal(const Incompatibility<VS>& incompatibility) const {
        if (incompatibility.terms.empty()) return true;
        if (incompatibility.terms.size() != 1) return false;
        const auto& [package, term] = incompatibility.terms.front();
        return package == root_ && term.positive && term.set.contains(*root_version_);
    }

    // Conflict resolution: walks back from a satisfied incompatibility to its root cause,
    // learns it and backtracks until it is no longer satisfied. Returns the learned
    // incompatibility, or as the error the one proving that no solution exists.
    std::expected<IncompatibilityId, IncompatibilityId> resolve_conflict(IncompatibilityId conflict) {
        IncompatibilityId current = conflict;
        std::optional<std::uint32_t> last_trail;
        while (true) {
            const Incompatibility<VS>& incompatibility = incompatibilities_[current];
            if (is_terminal(incompatibility)) return std::unexpected(current);
            const auto satisfier = solution_.find_satisfier(incompatibility);
            // Holding with no assignment at all means holding unconditionally.
            if (!satisfier) return std::unexpected(current);
            if (last_trail && satisfier->trail_index >= *last_trail) {
                throw InternalError("pubgrub: conflict resolution made no progress");
            }
            last_trail = satisfier->trail_index;
            // Levels 0 and 1 hold only what the root forces, so backtracking stops at 1: the
            // root keeps its decision and its dependencies are not asked for twice.
            const std::uint32_t previous_level = satisfier->level == 0 ? 0 : std::max(satisfier->previous_level, 1u);
            if (satisfier->is_decision || previous_level != satisfier->level) {
                if (previous_level >= satisfier->level) return std::unexpected(current); // the root decision itself
                if (current != conflict) incompatibilities_.index(current);
                backtrack(backjump_level(previous_level, satisfier->level));
                return current;
            }
            const IncompatibilityId cause = solution_.assignment(satisfier->package, satisfier->history_index).cause;
            current = incompatibilities_.store(
                prior_cause(incompatibility, incompatibilities_[cause], DerivedCause{current, cause}, satisfier->package));
        }
    }

    // Any level from the previous satisfier's up to just below the satisfier's leaves the learned
    // incompatibility applicable. Jumping all the way discards every decision in between, though
    // they mostly have nothing to do with the conflict (a version whose own dependencies can
    // never be met is learned as a fact that sends the jump to the root): re-making them made
    // long solves quadratic. So far jumps go back one level only.
    static std::uint32_t backjump_level(std::uint32_t previous_level, std::uint32_t satisfier_level) {
        constexpr std::uint32_t kLongestBackjump = 32;
        return satisfier_level - previous_level > kLongestBackjump ? satisfier_level - 1 : previous_level;
    }

    void backtrack(std::uint32_t level) {
        solution_.backtrack(level, [this](PackageId package) { queue_.mark_changed(package); });
        contradicted_.backtrack(level);
    }

    // Decision making: asks the provider for a version of `package` and its dependencies, and
    // selects it unless its dependencies conflict with what is already known.
    std::optional<Error> decide_next(PackageId package) {
        const P& name = packages_.package(package);
        // Only read before anything is assigned below, so the reference stays valid.
        const VS& range = allowed(package);
        auto chosen = provider_.choose_version(name, range);
        if (!chosen) return Error{ErrorChoosingVersion<P, typename DP::Error>{name, std::move(chosen.error())}};
        if (!*chosen) {
            incompatibilities_.add(no_versions<VS>(package, range));
            return std::nullopt;
        }
        const V version = **chosen;
        if (!range.contains(version))
            throw InternalError("pubgrub: the provider chose a version outside the allowed set");
        if (std::ranges::find(expanded_[package], version) != expanded_[package].end()) {
            solution_.decide(package, version);
            queue_.mark_changed(package);
            return std::nullopt;
        }
        auto dependencies = provider_.get_dependencies(name, version);
        if (!dependencies) {
            return Error{
                ErrorRetrievingDependencies<P, VS, typename DP::Error>{name, version, std::move(dependencies.error())}};
        }
        expanded_[package].push_back(version);
        if (add_dependencies(package, version, *dependencies)) {
            solution_.decide(package, version);
            queue_.mark_changed(package);
        }
        return std::nullopt;
    }

    // Adds the incompatibilities of `version`'s dependencies; false when selecting it would
    // immediately satisfy one of them.
    bool add_dependencies(PackageId package, const V& version, const Dependencies<P, VS>& dependencies) {
        if (const auto* unavailable = std::get_if<Unavailable>(&dependencies)) {
            incompatibilities_.add(detail::unavailable<VS>(package, version, unavailable->reason));
            return false;
        }
        bool selectable = true;
        for (const auto& [dependency, versions] : std::get<DependencyList<P, VS>>(dependencies)) {
            auto incompatibility = from_dependency<VS>(package, version, intern(dependency), versions);
            if (incompatibility.is_vacuous()) continue;
            const IncompatibilityId id = incompatibilities_.add(std::move(incompatibility));
            if (solution_.others_satisfied(incompatibilities_[id], package)) selectable = false;
        }
        return selectable;
    }

    Solution<P, V> solution() const {
        Solution<P, V> chosen;
        solution_.for_each_decision(
            [&](PackageId package, const V& version) { chosen.emplace(packages_.package(package), version); });
        return chosen;
    }

    DP& provider_;
    PackageInterner<P> packages_;
    PartialSolution<VS> solution_;
    IncompatibilityStore<VS> incompatibilities_;
    DecisionQueue<typename DP::Priority> queue_;
    ChangedPackages changed_;
    ContradictedIncompatibilities contradicted_;
    // Per package, the versions whose dependencies are already added: a few each, so a scan
    // costs less than a search of one set of every package's versions.
    std::vector<std::vector<V>> expanded_;
    PackageId root_ = 0;
    std::optional<V> root_version_;
};

} // namespace detail

// Finds a version of every package reachable from `root` at `root_version` such that every
// dependency holds, asking `provider` as it goes. Fails with the proof that no such choice
// exists, or with the provider's error.
template <DependencyProvider DP>
std::expected<Solution<typename DP::Package, VersionOf<typename DP::VersionSet>>,
              SolveError<typename DP::Package, typename DP::VersionSet, typename DP::Error>>
solve(DP& provider, const typename DP::Package& root, const VersionOf<typename DP::VersionSet>& root_version) {
    return detail::Solver<DP>(provider).run(root, root_version);
}

} // namespace platform::pubgrub
