/*
 * Turns the solver's version sets into decisions: how urgent a package is, which candidate
 * position to take, and which positions a usage allows. A position is an index into one package's
 * candidate list, so a set built by usage_version_set has meaning only against that same list in
 * the same order. The choosing functions log their outcome and return none when nothing fits.
 */
#include "core/solve/solver_provider.hpp"

#include "core/solve/log_targets.hpp"
#include "platform/log/logger.hpp"
#include "platform/semver/version_req.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <limits>
#include <string>

namespace bundra::solve {
namespace {

using platform::semver::Version;

std::string position_debug(const std::optional<CandidatePosition>& position) {
    return position ? fmt::format("Some({})", *position) : "None";
}

std::string considered_debug(const std::vector<std::pair<CandidatePosition, const Version*>>& pairs) {
    std::string text = "[";
    for (const auto& [position, version] : pairs) {
        if (text.size() > 1) text += ", ";
        text += fmt::format("({}, {})", position, version->to_string());
    }
    return text + "]";
}

} // namespace

std::uint64_t solver_priority(const DiscreteHashSet& range) {
    // A set listing three positions gets the maximum minus 3 and so is decided after one listing a
    // single position; an empty listed set weighs 0, as a complement does.
    const std::uint64_t weight = range.is_complement() ? 0 : range.positions().size();
    return std::numeric_limits<std::uint64_t>::max() - weight;
}

std::optional<CandidatePosition> choose_listed_position(const DiscreteHashSet& range) {
    std::optional<CandidatePosition> chosen;
    // The guard is needed because std::ranges::min has undefined behaviour on an empty range.
    if (!range.positions().empty()) chosen = std::ranges::min(range.positions());
    platform::log::debug(log_targets::pubgrub, "choosing version for request ({})", position_debug(chosen));
    return chosen;
}

std::optional<CandidatePosition> choose_root_position() {
    platform::log::debug(log_targets::pubgrub, "unknown version for request");
    return std::nullopt;
}

std::optional<CandidatePosition> choose_highest_position(const ResolutionInfo& package, const DiscreteHashSet& range,
                                                         const std::vector<CandidateView>& candidates) {
    std::vector<std::pair<CandidatePosition, const Version*>> by_version;
    by_version.reserve(candidates.size());
    for (CandidatePosition position = 0; position < candidates.size(); ++position)
        by_version.emplace_back(position, &candidates[position].version);
    // Stability keeps equal versions in candidate order, the tie-break likely_position also
    // follows. Versions 1.0.0, 2.0.0, 2.0.0 are tried as positions 1, 2, 0; if the range excludes
    // 1, position 2 is chosen.
    std::ranges::stable_sort(by_version, [](const auto& a, const auto& b) { return *a.second > *b.second; });
    for (const auto& [position, version] : by_version) {
        if (!range.contains(position)) continue;
        // Checking the level first spares formatting the usage and version when debug records are
        // off.
        if (platform::log::enabled(platform::log::Level::Debug, log_targets::pubgrub))
            platform::log::debug(log_targets::pubgrub, "chose version for {}: {}", usage_fmt(package),
                                 version->to_string());
        return position;
    }
    if (platform::log::enabled(platform::log::Level::Debug, log_targets::pubgrub)) {
        platform::log::debug(log_targets::pubgrub, "no allowed versions for {}, considered: {}", usage_fmt(package),
                             considered_debug(by_version));
    }
    return std::nullopt;
}

DiscreteHashSet usage_version_set(const CoalescingUsage& usage, const std::vector<CandidateView>& candidates) {
    using Usage = model::InterchangeProjectUsage;
    const auto& form = usage.usage.usage.form;
    if (std::holds_alternative<Usage::Directory>(form) || std::holds_alternative<Usage::KparPath>(form))
        return DiscreteHashSet::full();
    const auto* resource = std::get_if<Usage::Resource>(&form);
    // Any other form of usage allows no candidate at all, whatever was fetched.
    if (!resource) return DiscreteHashSet::empty();
    std::optional<platform::semver::VersionReq> requirement = resource->version_constraint;
    if (!requirement) {
        // An empty candidate list also passes none_of, so an unconstrained usage without
        // candidates gets the full set.
        if (std::ranges::none_of(candidates, &CandidateView::source_may_offer_multiple_versions))
            return DiscreteHashSet::full();
        requirement = platform::semver::VersionReq{}; // the default "*": releases only
    }
    // Versions 1.0.0, 1.2.0 and 2.0.0 under "^1" give positions 0 and 1; when nothing matches, the
    // set is empty.
    DiscreteHashSet::Positions matching;
    for (CandidatePosition position = 0; position < candidates.size(); ++position) {
        if (requirement->matches(candidates[position].version)) matching.insert(position);
    }
    return DiscreteHashSet::inclusion(std::move(matching));
}

} // namespace bundra::solve
