/*
 * Implements version sets as sorted lists of integer intervals, with the set operations a solver
 * needs and readable output through fmt. Versions are packed into one integer, so ordering and
 * interval bounds are plain integer arithmetic. Sets start from factories that drop empty
 * intervals, and complement and intersection keep the list sorted with gaps between neighbours.
 * Each set therefore has one representation, which lets equality simply compare the lists.
 * Intersection, subset and disjointness share a single walk over two lists.
 */
#pragma once

// A small canonical version-set type for the solver's tests and benchmark: versions are
// major.minor.patch packed into one integer, sets are sorted disjoint half-open intervals.

#include <algorithm>
#include <compare>
#include <cstdint>
#include <fmt/format.h>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace platform::pubgrub::testing {

struct Version {
    std::uint64_t value = 0;
    // Comparing the packed integer orders by major, then minor, then patch, as long as minor and
    // patch stay below 100.
    auto operator<=>(const Version&) const = default;

    std::uint64_t major() const { return value / 10000; }
    std::uint64_t minor() const { return value / 100 % 100; }
    std::uint64_t patch() const { return value % 100; }
};

// Each of minor and patch gets two decimal digits: ver(1, 2, 3) is 10203. A minor of 100 would
// carry into the major number, so both must be at most 99.
constexpr Version ver(std::uint64_t major, std::uint64_t minor = 0, std::uint64_t patch = 0) {
    return Version{major * 10000 + minor * 100 + patch};
}

class Ranges {
public:
    using Version = testing::Version;
    using Interval = std::pair<std::uint64_t, std::uint64_t>; // half-open
    // Serves as the upper end of sets without a limit. Ends are exclusive, so a version with this
    // very value belongs to no set.
    static constexpr std::uint64_t kUnbounded = std::numeric_limits<std::uint64_t>::max();

    static Ranges empty() { return Ranges{}; }
    static Ranges full() { return between(0, kUnbounded); }
    // The next integer is the exclusive end, so 1.0.0 becomes [10000, 10001).
    static Ranges singleton(const Version& version) { return between(version.value, version.value + 1); }
    static Ranges at_least(const Version& version) { return between(version.value, kUnbounded); }
    static Ranges below(const Version& version) { return between(0, version.value); }
    static Ranges from_to(const Version& low, const Version& high) { return between(low.value, high.value); }
    // Runs up to the next major version for major 0 as well: caret of 0.2.0 is [200, 10000).
    static Ranges caret(const Version& version) { return from_to(version, ver(version.major() + 1)); }

    // Collects the gaps between intervals, with start marking the end of the last one seen. For
    // 1.0.0 alone it gives [0, 10000) and [10001, kUnbounded). The empty set gives the full set,
    // and the full set gives the empty one.
    Ranges complement() const {
        Ranges result;
        std::uint64_t start = 0;
        for (const auto& [low, high] : intervals_) {
            // Skips the gap before an interval that begins at 0, which would be an empty interval
            // and break equality.
            if (low > start) result.intervals_.emplace_back(start, low);
            start = high;
        }
        if (start != kUnbounded) result.intervals_.emplace_back(start, kUnbounded);
        return result;
    }

    Ranges intersection(const Ranges& other) const {
        Ranges result;
        for_each_overlap(other, [&](const Interval& overlap) { result.intervals_.push_back(overlap); });
        return result;
    }

    // The same answers as comparing the intersection, without building it.
    bool is_subset_of(const Ranges& other) const {
        // A subset's overlaps with the other set are exactly its own intervals, in order. [1, 3)
        // against [0, 5) overlaps as [1, 3) and matches; against [2, 5) it overlaps as [2, 3) and
        // does not. The empty set has nothing to match and is a subset of everything. This relies
        // on neighbouring intervals never touching: [0, 2) and [2, 5) kept apart would split the
        // overlap and give a wrong false.
        std::size_t matched = 0;
        bool same = true;
        for_each_overlap(other, [&](const Interval& overlap) {
            same = same && matched < intervals_.size() && intervals_[matched] == overlap;
            ++matched;
        });
        return same && matched == intervals_.size();
    }

    bool is_disjoint_from(const Ranges& other) const {
        bool overlaps = false;
        for_each_overlap(other, [&](const Interval&) { overlaps = true; });
        return !overlaps;
    }

    bool contains(const Version& version) const {
        return std::ranges::any_of(intervals_, [&](const auto& interval) {
            return interval.first <= version.value && version.value < interval.second;
        });
    }

    const std::vector<Interval>& intervals() const { return intervals_; }
    bool operator==(const Ranges&) const = default;

private:
    // Visits the overlaps in ascending order in one pass, moving past whichever interval ends
    // first because it cannot meet anything later. For [1, 4), [6, 9) against [3, 7) it visits [3,
    // 4), then [6, 7). When both end together the right one moves on, and the left one is passed
    // on a later step without a visit.
    template <class Visit>
    void for_each_overlap(const Ranges& other, Visit&& visit) const {
        auto left = intervals_.begin();
        auto right = other.intervals_.begin();
        while (left != intervals_.end() && right != other.intervals_.end()) {
            const std::uint64_t low = std::max(left->first, right->first);
            const std::uint64_t high = std::min(left->second, right->second);
            if (low < high) visit(Interval{low, high});
            (left->second < right->second ? left : right)++;
        }
    }

    static Ranges between(std::uint64_t low, std::uint64_t high) {
        Ranges result;
        // An empty or reversed pair of bounds adds no interval, so the empty set has just one
        // form.
        if (low < high) result.intervals_.emplace_back(low, high);
        return result;
    }

    std::vector<Interval> intervals_;
};

} // namespace platform::pubgrub::testing

// Has to come before the formatter for sets, which formats single versions through it.
template <>
struct fmt::formatter<platform::pubgrub::testing::Version> : fmt::formatter<std::string_view> {
    auto format(const platform::pubgrub::testing::Version& version, fmt::format_context& context) const {
        return fmt::format_to(context.out(), "{}.{}.{}", version.major(), version.minor(), version.patch());
    }
};

template <>
struct fmt::formatter<platform::pubgrub::testing::Ranges> : fmt::formatter<std::string_view> {
    using Ranges = platform::pubgrub::testing::Ranges;
    using Version = platform::pubgrub::testing::Version;

    auto format(const Ranges& ranges, fmt::format_context& context) const {
        if (ranges.intervals().empty()) return fmt::format_to(context.out(), "∅");
        std::string text;
        for (const auto& [low, high] : ranges.intervals()) {
            if (!text.empty()) text += " or ";
            text += interval(Version{low}, high);
        }
        return fmt::format_to(context.out(), "{}", text);
    }

    // The order of the checks matters: 0.0.0 alone is [0, 1) and must print as "0.0.0" before the
    // test for a zero start would make it "<0.0.1". The interval [10200, 20000) prints as
    // "^1.2.0", while [200, 10000) has major 0 and prints as ">=0.2.0, <1.0.0".
    static std::string interval(const Version& low, std::uint64_t high) {
        if (high == Ranges::kUnbounded) return low.value == 0 ? "*" : fmt::format(">={}", low);
        if (high == low.value + 1) return fmt::format("{}", low);
        if (low.value == 0) return fmt::format("<{}", Version{high});
        if (low.major() > 0 && Version{high} == platform::pubgrub::testing::ver(low.major() + 1)) {
            return fmt::format("^{}", low);
        }
        return fmt::format(">={}, <{}", low, Version{high});
    }
};
