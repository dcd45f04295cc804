#pragma once

#include "platform/error/internal_error.hpp"
#include "platform/pubgrub/detail/incompatibility.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace platform::pubgrub::detail {

enum class RelationKind { Satisfied, Contradicted, AlmostSatisfied, Inconclusive };

// How an incompatibility stands against the partial solution. For `AlmostSatisfied`,
// `term_index` names the one term that is still open.
struct Relation {
    RelationKind kind;
    std::size_t term_index = 0;
};

// The assignment that completed a conflict, and how far back the conflict reaches without it.
struct Satisfier {
    PackageId package;
    std::size_t term_index;
    std::size_t history_index;
    std::uint32_t trail_index;
    std::uint32_t level;
    bool is_decision;
    std::uint32_t previous_level; // of the latest other assignment the conflict needs; 0 if none
};

// The assignments made so far, in order: decisions (a version picked) and derivations (terms
// implied by incompatibilities). Per package it keeps each assignment with the intersection of
// that package's assignments up to it, so relations and satisfiers need no replay.
template <VersionSet VS>
class PartialSolution {
public:
    using Version = VersionOf<VS>;
    static constexpr std::uint32_t kDecision = std::numeric_limits<std::uint32_t>::max();

    struct Assignment {
        std::uint32_t level;
        std::uint32_t trail_index;
        IncompatibilityId cause; // kDecision for a decision
        Term<VS> term;
        Term<VS> accumulated;
    };

    void add_package() {
        histories_.emplace_back();
        decisions_.emplace_back();
    }

    std::uint32_t level() const { return static_cast<std::uint32_t>(level_starts_.size() - 1); }

    // The intersection of every assignment of the package, or null when it has none.
    const Term<VS>* accumulated(PackageId package) const {
        const auto& history = histories_[package];
        return history.empty() ? nullptr : &history.back().accumulated;
    }

    // Selected or needed, with no version picked yet.
    bool is_pending(PackageId package) const {
        const Term<VS>* term = accumulated(package);
        return term && term->positive && !decisions_[package];
    }

    const std::optional<Version>& decision(PackageId package) const { return decisions_[package]; }
    const Assignment& assignment(PackageId package, std::size_t index) const { return histories_[package][index]; }

    // Records `term` for `package`; returns false (and records nothing) when it narrows nothing.
    bool derive(PackageId package, Term<VS> term, IncompatibilityId cause) {
        const Term<VS>* previous = accumulated(package);
        Term<VS> narrowed = previous ? previous->intersection(term) : term;
        if (previous && narrowed == *previous) return false;
        push(package, std::move(term), std::move(narrowed), cause);
        return true;
    }

    void decide(PackageId package, const Version& version) {
        level_starts_.push_back(static_cast<std::uint32_t>(trail_.size()));
        Term<VS> term = Term<VS>::exactly(version);
        const Term<VS>* previous = accumulated(package);
        Term<VS> narrowed = previous ? previous->intersection(term) : term;
        push(package, std::move(term), std::move(narrowed), kDecision);
        decisions_[package] = version;
    }

    // Drops every assignment above `level`; `on_removed(package)` runs once per dropped assignment.
    template <class OnRemoved>
    void backtrack(std::uint32_t level, OnRemoved&& on_removed) {
        if (level >= this->level()) return;
        const std::uint32_t keep = level_starts_[level + 1];
        while (trail_.size() > keep) {
            const PackageId package = trail_.back();
            auto& history = histories_[package];
            if (history.back().cause == kDecision) decisions_[package].reset();
            history.pop_back();
            trail_.pop_back();
            on_removed(package);
        }
        level_starts_.resize(level + 1);
    }

    Relation relation(const Incompatibility<VS>& incompatibility) const {
        std::optional<std::size_t> open;
        for (std::size_t index = 0; index < incompatibility.terms.size(); ++index) {
            const auto& [package, term] = incompatibility.terms[index];
            switch (term_relation(package, term)) {
            case RelationKind::Contradicted: return {RelationKind::Contradicted};
            case RelationKind::Inconclusive:
                if (open) return {RelationKind::Inconclusive};
                open = index;
                break;
            default: break;
            }
        }
        return open ? Relation{RelationKind::AlmostSatisfied, *open} : Relation{RelationKind::Satisfied};
    }

    // Every term other than `except`'s is satisfied.
    bool others_satisfied(const Incompatibility<VS>& incompatibility, PackageId except) const {
        return std::ranges::all_of(incompatibility.terms, [&](const auto& entry) {
            return entry.first == except || term_relation(entry.first, entry.second) == RelationKind::Satisfied;
        });
    }

    // The earliest assignment after which the (satisfied) incompatibility holds; none when it
    // holds without any assignment.
    std::optional<Satisfier> find_satisfier(const Incompatibility<VS>& incompatibility) const {
        std::optional<Satisfier> latest;
        std::optional<std::uint32_t> previous_trail; // the latest satisfier among the other terms
        const auto note_previous = [&](std::uint32_t trail) {
            previous_trail = std::max(previous_trail.value_or(0), trail);
        };
        for (std::size_t index = 0; index < incompatibility.terms.size(); ++index) {
            const auto& [package, term] = incompatibility.terms[index];
            const auto found = earliest_satisfying(package, term);
            if (!found) continue;
            const Assignment& at = histories_[package][*found];
            if (latest && latest->trail_index > at.trail_index) {
                note_previous(at.trail_index);
                continue;
            }
            if (latest) note_previous(latest->trail_index);
            latest = Satisfier{package, index, *found, at.trail_index, at.level, at.cause == kDecision, 0};
        }
        if (!latest) return std::nullopt;
        const Term<VS>& term = incompatibility.terms[latest->term_index].second;
        if (const auto own = previous_in_package(latest->package, latest->history_index, term)) {
            note_previous(histories_[latest->package][*own].trail_index);
        }
        if (previous_trail) latest->previous_level = level_of_trail(*previous_trail);
        return latest;
    }

    template <class Visit>
    void for_each_decision(Visit&& visit) const {
        for (PackageId package = 0; package < decisions_.size(); ++package) {
            if (decisions_[package]) visit(package, *decisions_[package]);
        }
    }

private:
    void push(PackageId package, Term<VS> term, Term<VS> accumulated, IncompatibilityId cause) {
        histories_[package].push_back(Assignment{level(), static_cast<std::uint32_t>(trail_.size()), cause,
                                                 std::move(term), std::move(accumulated)});
        trail_.push_back(package);
    }

    RelationKind term_relation(PackageId package, const Term<VS>& term) const {
        const Term<VS>* known = accumulated(package);
        if (!known) {
            if (term.is_any()) return RelationKind::Satisfied;
            return term.is_never() ? RelationKind::Contradicted : RelationKind::Inconclusive;
        }
        if constexpr (DirectlyComparableVersionSet<VS>) {
            if (known->subset_of(term)) return RelationKind::Satisfied;
            return known->disjoint_from(term) ? RelationKind::Contradicted : RelationKind::Inconclusive;
        } else {
            // One intersection answers both questions.
            const Term<VS> both = known->intersection(term);
            if (both == *known) return RelationKind::Satisfied;
            return both.is_never() ? RelationKind::Contradicted : RelationKind::Inconclusive;
        }
    }

    // Accumulated terms only narrow, so the first satisfying prefix is found by bisection.
    std::optional<std::size_t> earliest_satisfying(PackageId package, const Term<VS>& term) const {
        const auto& history = histories_[package];
        if (history.empty() || !history.back().accumulated.subset_of(term)) {
            if (term.is_any()) return std::nullopt;
            throw InternalError("pubgrub: satisfier search on an incompatibility that does not hold");
        }
        std::size_t low = 0, high = history.size() - 1;
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (history[middle].accumulated.subset_of(term)) {
                high = middle;
            } else {
                low = middle + 1;
            }
        }
        return low;
    }

    // The earliest earlier assignment of the package that, with the satisfier, satisfies `term`;
    // none when the satisfier does it alone.
    std::optional<std::size_t> previous_in_package(PackageId package, std::size_t satisfier,
                                                   const Term<VS>& term) const {
        const auto& history = histories_[package];
        const Term<VS>& own = history[satisfier].term;
        if (satisfier == 0 || own.subset_of(term)) return std::nullopt;
        std::size_t low = 0, high = satisfier - 1;
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (history[middle].accumulated.intersection(own).subset_of(term)) {
                high = middle;
            } else {
                low = middle + 1;
            }
        }
        return low;
    }

    std::uint32_t level_of_trail(std::uint32_t trail_index) const {
        const PackageId package = trail_[trail_index];
        const auto& history = histories_[package];
        auto found = std::ranges::lower_bound(history, trail_index, {}, &Assignment::trail_index);
        return found->level;
    }

    std::vector<std::vector<Assignment>> histories_;
    std::vector<std::optional<Version>> decisions_;
    std::vector<PackageId> trail_;
    std::vector<std::uint32_t> level_starts_{0}; // trail position where each level begins
};

} // namespace platform::pubgrub::detail
