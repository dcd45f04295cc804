#include "core/solve/solver_conflict.hpp"

#include "platform/pubgrub/derivation_walk.hpp"

#include <algorithm>
#include <utility>

namespace bundra::solve {
namespace {

namespace pubgrub = platform::pubgrub;
using Usage = model::InterchangeProjectUsage;
using Snapshots = std::vector<CandidateSnapshot>;

const Snapshots& snapshots_of(const SolverError& error, const Identifier& id) {
    static const Snapshots none;
    const auto found = error.candidates().find(id);
    return found == error.candidates().end() ? none : found->second;
}

const Usage::Resource* resource_of(const CoalescingUsage& usage) {
    return std::get_if<Usage::Resource>(&usage.usage.usage.form);
}

std::string usage_constraint_text(const CoalescingUsage& usage) {
    const auto* resource = resource_of(usage);
    if (!resource || !resource->version_constraint) return "*";
    return resource->version_constraint->to_string();
}

// When the provider put the default constraint "*" in place of a missing one.
bool usage_defaulted(const CoalescingUsage& usage, const Snapshots& snapshots) {
    const auto* resource = resource_of(usage);
    return resource && !resource->version_constraint &&
           std::ranges::any_of(snapshots, &CandidateSnapshot::source_may_offer_multiple_versions);
}

// Ascending in the total order (build metadata last), each version once.
std::vector<std::string> version_texts(std::vector<platform::semver::Version> versions) {
    std::ranges::sort(versions);
    const auto repeated = std::ranges::unique(versions);
    versions.erase(repeated.begin(), repeated.end());
    std::vector<std::string> texts;
    texts.reserve(versions.size());
    for (const auto& version : versions)
        texts.push_back(version.to_string());
    return texts;
}

std::vector<std::string> found_versions(const Snapshots& snapshots) {
    std::vector<platform::semver::Version> versions;
    for (const auto& snapshot : snapshots)
        versions.push_back(snapshot.version);
    return version_texts(std::move(versions));
}

// The versions of `snapshots_in_set`: the snapshots whose position the set holds.
std::vector<std::string> versions_in_set(const Snapshots& snapshots, const DiscreteHashSet& set) {
    std::vector<platform::semver::Version> versions;
    for (const auto& snapshot : snapshots) {
        if (set.contains(snapshot.index)) versions.push_back(snapshot.version);
    }
    return version_texts(std::move(versions));
}

// Whether the usage's constraint picks exactly `set` among the package's candidates.
bool usage_selects_set(const Snapshots& snapshots, const DiscreteHashSet& set, const CoalescingUsage& usage) {
    const auto* resource = resource_of(usage);
    if (!resource || !resource->version_constraint) return false;
    return std::ranges::all_of(snapshots, [&](const CandidateSnapshot& snapshot) {
        return resource->version_constraint->matches(snapshot.version) == set.contains(snapshot.index);
    });
}

using DependencyFact = pubgrub::FromDependencyOf<DependencyIdentifier, DiscreteHashSet>;

// The usage by which the fact's package (at its versions) asks for `dependency` (at the fact's
// dependency versions, among `dependency_snapshots`). Several usages may name the dependency: the
// one whose constraint gave exactly those versions is preferred, then the first, then the
// dependency's own usage.
const CoalescingUsage& requiring_usage(const SolverError& error, const DependencyFact& fact,
                                       const CoalescingUsage& dependency, const Snapshots& dependency_snapshots) {
    std::vector<const std::vector<CoalescingUsage>*> searched;
    if (const auto* remote = fact.package.remote()) {
        for (const auto& snapshot : snapshots_of(error, remote->id)) {
            if (fact.versions.contains(snapshot.index)) searched.push_back(&snapshot.usages);
        }
    } else {
        searched.push_back(&std::get<DependencyIdentifier::Requested>(fact.package.variant).usages);
    }
    const CoalescingUsage* first = nullptr;
    for (const auto* usages : searched) {
        for (const auto& entry : *usages) {
            if (entry.id != dependency.id) continue;
            if (usage_selects_set(dependency_snapshots, fact.dependency_versions, entry)) return entry;
            if (!first) first = &entry;
        }
    }
    return first ? *first : dependency;
}

bool conflict_list_contains(const std::vector<SolverConflict>& conflicts, const SolverConflict& conflict) {
    return std::ranges::find(conflicts, conflict) != conflicts.end();
}

void append(std::vector<SolverConflict>& conflicts, SolverConflict conflict) {
    if (!conflict_list_contains(conflicts, conflict)) conflicts.push_back(std::move(conflict));
}

// One record per fact that names a package other than the root.
struct FactRecorder {
    const SolverError& error;
    std::vector<SolverConflict>& conflicts;

    void operator()(const pubgrub::NotRoot<DependencyIdentifier, DiscreteHashSet>&) const {}
    void operator()(const pubgrub::UnavailableDependencies<DependencyIdentifier, DiscreteHashSet>&) const {}

    void operator()(const pubgrub::NoVersions<DependencyIdentifier, DiscreteHashSet>& fact) const {
        const auto* package = fact.package.remote();
        if (!package) return;
        const Snapshots& snapshots = snapshots_of(error, package->id);
        const bool everything = fact.versions == DiscreteHashSet::empty();
        append(conflicts, {SolverConflict::NoVersions{package->id, usage_constraint_text(*package),
                                                      everything ? found_versions(snapshots)
                                                                 : versions_in_set(snapshots, fact.versions),
                                                      std::nullopt, usage_defaulted(*package, snapshots)}});
    }

    void operator()(const DependencyFact& fact) const {
        const auto* dependency = fact.dependency.remote();
        if (!dependency) return;
        std::optional<std::string> required_by;
        if (const auto* dependant = fact.package.remote()) required_by = dependant->id;
        const Snapshots& snapshots = snapshots_of(error, dependency->id);
        const CoalescingUsage& usage =
            requiring_usage(error, fact, *dependency, snapshots);
        if (fact.dependency_versions == DiscreteHashSet::empty()) {
            append(conflicts,
                   {SolverConflict::NoVersions{dependency->id, usage_constraint_text(usage), found_versions(snapshots),
                                               std::move(required_by), usage_defaulted(usage, snapshots)}});
            return;
        }
        append(conflicts,
               {SolverConflict::Constraint{dependency->id, usage_constraint_text(usage), std::move(required_by)}});
    }
};

// The resolution error shows its usage only as display text, so the failed usage is found
// again from the snapshots: the provider fetches a package's own candidates, then those of each
// of its usages in order, and stops at the first failure; a failed fetch leaves nothing behind.
// The failed usage is therefore the first one it asked about that has no candidates.
std::optional<Identifier>
failed_usage_id(const SolverError& error,
                const pubgrub::ErrorRetrievingDependencies<DependencyIdentifier, DiscreteHashSet,
                                                           model::SolverResolutionError>& failure) {
    const std::vector<CoalescingUsage>* usages = nullptr;
    if (const auto* package = failure.package.remote()) {
        const auto found = error.candidates().find(package->id);
        if (found == error.candidates().end()) return package->id;
        if (failure.version >= found->second.size()) return std::nullopt;
        usages = &found->second[failure.version].usages;
    } else {
        usages = &std::get<DependencyIdentifier::Requested>(failure.package.variant).usages;
    }
    const auto missing = std::ranges::find_if(
        *usages, [&](const CoalescingUsage& usage) { return !error.candidates().contains(usage.id); });
    if (missing == usages->end()) return std::nullopt;
    return missing->id;
}

std::vector<SolverConflict>
retrieval_conflicts(const SolverError& error,
                    const pubgrub::ErrorRetrievingDependencies<DependencyIdentifier, DiscreteHashSet,
                                                               model::SolverResolutionError>& failure) {
    using E = model::SolverResolutionError;
    const auto& variant = failure.error.variant();
    // The resolver itself failed, or a candidate was an error: no project to name.
    if (std::holds_alternative<E::Resolution>(variant) || std::holds_alternative<E::ResolvedError>(variant)) return {};
    auto id = failed_usage_id(error, failure);
    if (!id) return {};
    return {SolverConflict{SolverConflict::NotFound{std::move(*id), platform::format_error_chain(failure.error)}}};
}

} // namespace

void solver_derivation_walk(const SolverError& error, const SolverDerivationTree& node,
                            std::vector<SolverConflict>& conflicts) {
    const FactRecorder record{error, conflicts};
    pubgrub::for_each_external(node, [&](const auto& fact) { std::visit(record, fact); });
}

std::vector<SolverConflict> solver_error_conflicts(const SolverError& error) {
    const auto& inner = error.inner();
    if (const auto* none = std::get_if<pubgrub::NoSolution<DependencyIdentifier, DiscreteHashSet>>(&inner)) {
        std::vector<SolverConflict> conflicts;
        solver_derivation_walk(error, none->derivation, conflicts);
        return conflicts;
    }
    using Retrieval =
        pubgrub::ErrorRetrievingDependencies<DependencyIdentifier, DiscreteHashSet, model::SolverResolutionError>;
    if (const auto* retrieval = std::get_if<Retrieval>(&inner)) return retrieval_conflicts(error, *retrieval);
    return {};
}

} // namespace bundra::solve
