#pragma once

#include "platform/pubgrub/version_set.hpp"

namespace platform::pubgrub {

// A statement about one package: positive "the package is selected with a version in `set`",
// negative "the package is not selected with a version in `set`" (which also holds when the
// package is not selected at all).
template <VersionSet VS>
struct Term {
    bool positive = true;
    VS set;

    static Term any() { return Term{false, VS::empty()}; }
    static Term exactly(const VersionOf<VS>& version) { return Term{true, VS::singleton(version)}; }

    Term negate() const { return Term{!positive, set}; }

    Term intersection(const Term& other) const {
        if (positive && other.positive) return Term{true, set.intersection(other.set)};
        if (positive) return Term{true, set.intersection(other.set.complement())};
        if (other.positive) return Term{true, VS(set.complement()).intersection(other.set)};
        return Term{false, set_union(set, other.set)};
    }

    Term union_with(const Term& other) const { return negate().intersection(other.negate()).negate(); }

    // Holds whatever is selected; such a term adds nothing to an incompatibility.
    bool is_any() const { return !positive && set == VS::empty(); }
    // Never holds; an incompatibility with such a term can never be satisfied.
    bool is_never() const { return positive && set == VS::empty(); }

    // Every selection that satisfies this term satisfies `other`.
    bool subset_of(const Term& other) const {
        if constexpr (DirectlyComparableVersionSet<VS>) {
            if (positive) return other.positive ? set.is_subset_of(other.set) : set.is_disjoint_from(other.set);
            // Not selecting the package satisfies a negative term but no positive one.
            return !other.positive && other.set.is_subset_of(set);
        } else {
            return intersection(other) == *this;
        }
    }

    // No selection satisfies both terms.
    bool disjoint_from(const Term& other) const {
        if constexpr (DirectlyComparableVersionSet<VS>) {
            if (positive) return other.positive ? set.is_disjoint_from(other.set) : set.is_subset_of(other.set);
            // Both negative: not selecting the package satisfies both.
            return other.positive && other.set.is_subset_of(set);
        } else {
            return intersection(other).is_never();
        }
    }

    bool operator==(const Term&) const = default;
};

} // namespace platform::pubgrub
