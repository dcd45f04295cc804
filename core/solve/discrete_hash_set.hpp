#pragma once

#include <cstdint>
#include <fmt/format.h>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace bundra::solve {

// The solver's version of a package: the index of a candidate in the list the candidate fetch
// keeps for the package's identifier during one solve. The root's only version is 0.
using CandidatePosition = std::uint64_t;

// The solver's version set: exactly some positions (an inclusion set), or every position but
// some (an exclusion set). No upper bound on positions is known, so an exclusion set never equals
// `empty()` however much it excludes, and no inclusion set equals an exclusion set; a package
// runs out of candidates only when the provider finds none left to choose.
class DiscreteHashSet {
public:
    using Version = CandidatePosition;
    using Positions = std::unordered_set<CandidatePosition>;

    DiscreteHashSet() = default;

    static DiscreteHashSet empty() { return {}; }
    static DiscreteHashSet full() { return exclusion({}); }
    static DiscreteHashSet singleton(CandidatePosition position) { return inclusion({position}); }
    static DiscreteHashSet inclusion(Positions positions) { return DiscreteHashSet(false, std::move(positions)); }
    static DiscreteHashSet exclusion(Positions positions) { return DiscreteHashSet(true, std::move(positions)); }

    DiscreteHashSet complement() const { return DiscreteHashSet(!complement_, positions_); }
    DiscreteHashSet intersection(const DiscreteHashSet& other) const;
    bool contains(CandidatePosition position) const { return positions_.contains(position) != complement_; }
    // What comparing the intersection would answer, without building it.
    bool is_subset_of(const DiscreteHashSet& other) const;
    bool is_disjoint_from(const DiscreteHashSet& other) const;

    // True for an exclusion set: the set is every position except `positions()`.
    bool is_complement() const { return complement_; }
    const Positions& positions() const { return positions_; }

    friend bool operator==(const DiscreteHashSet&, const DiscreteHashSet&) = default;

private:
    DiscreteHashSet(bool complement, Positions positions) : complement_(complement), positions_(std::move(positions)) {}

    bool complement_ = false;
    Positions positions_;
};

// The set as the failure reports show it: "no valid alternatives", "alternative nr 5",
// "one of alternatives 2, and 9", "any alternative", "any alternative except nr 5" or
// "any alternative except numbers 1, 4, and 7". Positions come in iteration order.
std::string discrete_hash_set_fmt(const DiscreteHashSet& set);

} // namespace bundra::solve

template <>
struct fmt::formatter<bundra::solve::DiscreteHashSet> : fmt::formatter<std::string_view> {
    auto format(const bundra::solve::DiscreteHashSet& set, fmt::format_context& context) const {
        return fmt::formatter<std::string_view>::format(bundra::solve::discrete_hash_set_fmt(set), context);
    }
};
