/*
 * Carries out the set algebra on candidate positions and words the resulting sets for reports.
 * Each operation first looks at the two complement flags, then works only on the stored positions,
 * so the unbounded side of an exclusion set is never walked. The subset and disjointness tests
 * follow the same case split as the intersection and have to stay in agreement with it.
 */
#include "core/solve/discrete_hash_set.hpp"

#include <algorithm>
#include <fmt/format.h>

namespace bundra::solve {
namespace {

using Positions = DiscreteHashSet::Positions;

Positions without(const Positions& kept, const Positions& removed) {
    Positions result;
    for (const CandidatePosition position : kept) {
        if (!removed.contains(position)) result.insert(position);
    }
    return result;
}

bool all_in(const Positions& some, const Positions& all) {
    return std::ranges::all_of(some, [&](CandidatePosition position) { return all.contains(position); });
}

bool none_in(const Positions& some, const Positions& others) {
    return std::ranges::none_of(some, [&](CandidatePosition position) { return others.contains(position); });
}

// "4, and 7"; "1, 2, and 3": the word goes only before the last position.
std::string positions_list(const Positions& positions) {
    std::string text;
    std::size_t index = 0;
    for (const CandidatePosition position : positions) {
        if (index > 0) text += index + 1 == positions.size() ? ", and " : ", ";
        text += fmt::to_string(position);
        ++index;
    }
    return text;
}

} // namespace

DiscreteHashSet DiscreteHashSet::intersection(const DiscreteHashSet& other) const {
    // Membership in both is symmetric, so walking the smaller set and probing the larger gives the
    // same result with fewer lookups.
    const bool this_smaller = positions_.size() <= other.positions_.size();
    const Positions& smaller = this_smaller ? positions_ : other.positions_;
    const Positions& larger = this_smaller ? other.positions_ : positions_;
    if (!complement_ && !other.complement_) {
        Positions both;
        for (const CandidatePosition position : smaller) {
            if (larger.contains(position)) both.insert(position);
        }
        return inclusion(std::move(both));
    }
    // One inclusion and one exclusion leave the included positions that are not excluded: {1, 2,
    // 3} with all but {2} gives {1, 3}.
    if (!complement_) return inclusion(without(positions_, other.positions_));
    if (!other.complement_) return inclusion(without(other.positions_, positions_));
    // Two exclusions reject whatever either rejects, so the excluded positions are united: all but
    // {1} with all but {2} gives all but {1, 2}.
    Positions excluded = larger;
    excluded.insert(smaller.begin(), smaller.end());
    return exclusion(std::move(excluded));
}

// An exclusion set always keeps infinitely many positions, so it is never inside an inclusion set.
bool DiscreteHashSet::is_subset_of(const DiscreteHashSet& other) const {
    if (!complement_) return other.complement_ ? none_in(positions_, other.positions_) : all_in(positions_, other.positions_);
    // Between exclusions the test runs backwards: all but {1, 2} lies inside all but {1}, because
    // the 1 that `other` leaves out is left out here too.
    return other.complement_ && all_in(other.positions_, positions_);
}

bool DiscreteHashSet::is_disjoint_from(const DiscreteHashSet& other) const {
    if (!complement_ && !other.complement_) {
        const bool this_smaller = positions_.size() <= other.positions_.size();
        return none_in(this_smaller ? positions_ : other.positions_, this_smaller ? other.positions_ : positions_);
    }
    // An inclusion set misses an exclusion set only when each of its positions is excluded there;
    // an empty one passes trivially.
    if (!complement_) return all_in(positions_, other.positions_);
    if (!other.complement_) return all_in(other.positions_, positions_);
    // Two exclusion sets each leave out finitely many positions, so they share some.
    return false;
}

std::string discrete_hash_set_fmt(const DiscreteHashSet& set) {
    const Positions& positions = set.positions();
    // The flag is tested first because empty positions mean everything in an exclusion set and
    // nothing in an inclusion set.
    if (set.is_complement()) {
        if (positions.empty()) return "any alternative";
        if (positions.size() == 1) return fmt::format("any alternative except nr {}", *positions.begin());
        return "any alternative except numbers " + positions_list(positions);
    }
    if (positions.empty()) return "no valid alternatives";
    if (positions.size() == 1) return fmt::format("alternative nr {}", *positions.begin());
    return "one of alternatives " + positions_list(positions);
}

} // namespace bundra::solve
