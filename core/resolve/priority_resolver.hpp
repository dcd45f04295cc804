#pragma once

#include "core/resolve/log_targets.hpp"
#include "core/resolve/priority_candidate.hpp"
#include "core/resolve/priority_resolve_error.hpp"
#include "core/resolve/usage_resolver.hpp"

#include "platform/log/logger.hpp"

#include <optional>
#include <string_view>
#include <utility>
#include <variant>

namespace bundra::resolve {

// The candidates of one side of a priority resolver, never a mix of both.
template <CandidateSequence HS, CandidateSequence LS>
class PriorityCandidates {
public:
    using Item = PriorityCandidate<typename HS::Item, typename LS::Item>;

    static PriorityCandidates higher(HS candidates) {
        return PriorityCandidates(std::in_place_index<0>, std::move(candidates));
    }
    static PriorityCandidates lower(LS candidates) {
        return PriorityCandidates(std::in_place_index<1>, std::move(candidates));
    }

    bool from_higher() const { return sequence_.index() == 0; }

    std::optional<Item> next() {
        if (auto* higher = std::get_if<0>(&sequence_)) {
            auto item = higher->next();
            if (!item) return std::nullopt;
            return Item(typename Item::Higher{std::move(*item)});
        }
        auto item = std::get<1>(sequence_).next();
        if (!item) return std::nullopt;
        return Item(typename Item::Lower{std::move(*item)});
    }

    void start_ahead(std::size_t count) {
        std::visit([&](auto& side) { start_candidates_ahead(side, count); }, sequence_);
    }
    void defer_pairing() {
        std::visit([](auto& side) { defer_candidate_pairing(side); }, sequence_);
    }

private:
    template <std::size_t I, class S>
    PriorityCandidates(std::in_place_index_t<I> side, S&& candidates) : sequence_(side, std::forward<S>(candidates)) {}

    std::variant<HS, LS> sequence_;
};

// Puts one resolver in front of another: the higher one answers when it resolves the usage
// (even with no candidates); on any other answer the lower one is asked, and its answer,
// reason included, is the whole answer. Chains are priority resolvers as `lower`.
template <UsageResolver H, UsageResolver L>
struct PriorityResolver {
    using Candidate = PriorityCandidate<typename H::Candidate, typename L::Candidate>;
    using Candidates = PriorityCandidates<typename H::Candidates, typename L::Candidates>;
    using Error = PriorityResolveError<typename H::Error, typename L::Error>;

    H higher;
    L lower;

    ResolveResult<PriorityResolver> resolve(const ResolvableUsage& usage) const;
    // Starts fetching what the lower resolver will be asked, when the higher one certainly
    // leaves the usage to it; false when the lower one had no room for it now.
    bool prefetch(const ResolvableUsage& usage) const {
        if constexpr (requires { higher.claims(usage); }) {
            if (!higher.claims(usage)) return prefetch_candidates(lower, usage);
        }
        return true;
    }
    bool resolves_from_requests_ahead(const ResolvableUsage& usage) const {
        if constexpr (requires { higher.claims(usage); })
            return !higher.claims(usage) && resolve::resolves_from_requests_ahead(lower, usage);
        return false;
    }
    bool answered_ahead(const ResolvableUsage& usage) const {
        if constexpr (requires { higher.claims(usage); })
            return !higher.claims(usage) && resolve::answered_ahead(lower, usage);
        return false;
    }
    bool take_read_ahead(const ResolvableUsage& usage) const {
        if constexpr (requires { higher.claims(usage); })
            return !higher.claims(usage) && resolve::take_read_ahead(lower, usage);
        return false;
    }
};

// The higher resolver's answer, unless it does not resolve the usage; its reason then reaches
// only the debug log.
template <class H, class L>
ResolveResult<PriorityResolver<H, L>> priority_resolver_resolve(const PriorityResolver<H, L>& resolver,
                                                                const ResolvableUsage& usage) {
    using Resolver = PriorityResolver<H, L>;
    using Candidates = typename Resolver::Candidates;
    using Error = typename Resolver::Error;

    auto higher = resolver.higher.resolve(usage);
    if (!higher) return std::unexpected(Error(typename Error::Higher{std::move(higher.error())}));
    if (auto* candidates = higher->candidates())
        return ResolutionOutcome<Candidates>(outcome::Resolved<Candidates>{Candidates::higher(std::move(*candidates))});
    if (platform::log::enabled(platform::log::Level::Debug, log_targets::priority)) {
        const std::string& reason = *higher->reason();
        const std::string shown = usage.display();
        std::visit(
            [&]<class V>(const V&) {
                if constexpr (std::is_same_v<V, outcome::UnsupportedUsageType>)
                    platform::log::debug(log_targets::priority, "higher priority resolver rejected usage {}: {}", shown,
                                         reason);
                else if constexpr (std::is_same_v<V, outcome::NotFound>)
                    platform::log::debug(log_targets::priority, "higher priority resolver did not find usage {}: {}",
                                         shown, reason);
                else if constexpr (std::is_same_v<V, outcome::Unresolvable>)
                    platform::log::debug(log_targets::priority, "cannot resolve usage {}: {}", shown, reason);
            },
            higher->variant());
    }

    auto lower = resolver.lower.resolve(usage);
    if (!lower) return std::unexpected(Error(typename Error::Lower{std::move(lower.error())}));
    return std::move(*lower).map_candidates([](auto&& candidates) { return Candidates::lower(std::move(candidates)); });
}

template <UsageResolver H, UsageResolver L>
ResolveResult<PriorityResolver<H, L>> PriorityResolver<H, L>::resolve(const ResolvableUsage& usage) const {
    return priority_resolver_resolve(*this, usage);
}

} // namespace bundra::resolve
