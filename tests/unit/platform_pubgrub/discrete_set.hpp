#pragma once

// A non-canonical version-set type: a finite set of positions or the complement of one. An
// exclusion set never compares equal to the empty set, however many positions it excludes,
// so running out of versions only shows when the provider finds none to choose.

#include <algorithm>
#include <cstdint>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <set>

namespace platform::pubgrub::testing {

class DiscreteSet {
public:
    using Version = std::uint64_t;

    static DiscreteSet empty() { return DiscreteSet{}; }
    static DiscreteSet full() { return DiscreteSet{}.complement(); }
    static DiscreteSet singleton(Version position) { return of({position}); }
    static DiscreteSet of(std::set<Version> positions) { return DiscreteSet{false, std::move(positions)}; }
    static DiscreteSet all_but(std::set<Version> positions) { return DiscreteSet{true, std::move(positions)}; }

    DiscreteSet complement() const { return DiscreteSet{!excluding_, positions_}; }

    DiscreteSet intersection(const DiscreteSet& other) const {
        if (excluding_ && other.excluding_) return all_but(merged(positions_, other.positions_));
        if (excluding_) return other.intersection(*this);
        std::set<Version> kept;
        for (const Version position : positions_) {
            if (other.contains(position)) kept.insert(position);
        }
        return of(std::move(kept));
    }

    bool contains(Version position) const { return positions_.contains(position) != excluding_; }
    bool excluding() const { return excluding_; }
    const std::set<Version>& positions() const { return positions_; }
    bool operator==(const DiscreteSet&) const = default;

private:
    DiscreteSet() = default;
    DiscreteSet(bool excluding, std::set<Version> positions)
        : excluding_(excluding), positions_(std::move(positions)) {}

    static std::set<Version> merged(std::set<Version> a, const std::set<Version>& b) {
        a.insert(b.begin(), b.end());
        return a;
    }

    bool excluding_ = false;
    std::set<Version> positions_;
};

} // namespace platform::pubgrub::testing

template <>
struct fmt::formatter<platform::pubgrub::testing::DiscreteSet> : fmt::formatter<std::string_view> {
    auto format(const platform::pubgrub::testing::DiscreteSet& set, fmt::format_context& context) const {
        return fmt::format_to(context.out(), "{}{{{}}}", set.excluding() ? "not " : "",
                              fmt::join(set.positions(), ", "));
    }
};
