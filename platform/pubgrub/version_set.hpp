#pragma once

#include <concepts>

namespace platform::pubgrub {

// What the solver needs of a version-set type. Sets need not be canonical: the solver compares
// them only with `==` after an intersection, so two sets that select the same versions but are
// written differently are simply different (an exclusion set may never compare equal to
// `empty()`, for instance). Intersection must be deterministic and `s.intersection(s) == s`.
template <class VS>
concept VersionSet = std::copyable<VS> && std::equality_comparable<VS> && std::totally_ordered<typename VS::Version> &&
    std::copyable<typename VS::Version> && requires(const VS& set, const typename VS::Version& version) {
    { VS::empty() } -> std::convertible_to<VS>;
    { VS::full() } -> std::convertible_to<VS>;
    { VS::singleton(version) } -> std::convertible_to<VS>;
    { set.complement() } -> std::convertible_to<VS>;
    { set.intersection(set) } -> std::convertible_to<VS>;
    { set.contains(version) } -> std::convertible_to<bool>;
};

template <VersionSet VS>
using VersionOf = typename VS::Version;

// A set type may also answer subset and disjointness questions without building the
// intersection: the solver asks them for every term it compares, so building sets there costs
// an allocation or more per question. Such a type promises that two sets compare equal exactly
// when they select the same versions, and that `a.is_subset_of(b)` is
// `a.intersection(b) == a` and `a.is_disjoint_from(b)` is `a.intersection(b) == empty()`.
template <class VS>
concept DirectlyComparableVersionSet = VersionSet<VS> && requires(const VS& set) {
    { set.is_subset_of(set) } -> std::convertible_to<bool>;
    { set.is_disjoint_from(set) } -> std::convertible_to<bool>;
};

// Derived from the primitive operations, so a set type only has to supply those.
template <VersionSet VS>
VS set_union(const VS& a, const VS& b) {
    return VS(a.complement().intersection(b.complement())).complement();
}

template <VersionSet VS>
bool is_disjoint(const VS& a, const VS& b) {
    if constexpr (DirectlyComparableVersionSet<VS>) {
        return a.is_disjoint_from(b);
    } else {
        return VS(a.intersection(b)) == VS::empty();
    }
}

template <VersionSet VS>
bool is_subset(const VS& a, const VS& b) {
    if constexpr (DirectlyComparableVersionSet<VS>) {
        return a.is_subset_of(b);
    } else {
        return VS(a.intersection(b)) == a;
    }
}

} // namespace platform::pubgrub
