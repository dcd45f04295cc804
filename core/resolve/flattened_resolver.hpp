#pragma once

#include "core/resolve/priority_candidate.hpp"
#include "core/resolve/usage_resolver.hpp"
#include "platform/error/error.hpp"

#include <expected>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace bundra::resolve {

// The failure met while producing one candidate, shown exactly as that failure.
class CandidateItemError final : public platform::Error {
public:
    explicit CandidateItemError(platform::ErrorPtr error) : error_(std::move(error)) {}
    std::string message() const override { return error_->message(); }
    const platform::Error* source() const override { return error_->source(); }

private:
    platform::ErrorPtr error_;
};

namespace detail {

template <class T>
struct IsExpectedItem : std::false_type {};
template <class T, class E>
struct IsExpectedItem<std::expected<T, E>> : std::true_type {};

template <class T>
struct IsPriorityChoice : std::false_type {};
template <class H, class L>
struct IsPriorityChoice<PriorityCandidate<H, L>> : std::true_type {};

} // namespace detail

// One item of a (possibly nested) priority sequence as a `Candidate`, or the failure a side met:
// a side whose items are results is unwrapped, so the solver sees projects or errors only.
template <class Candidate, class Item>
std::expected<Candidate, CandidateItemError> flatten_candidate_item(Item&& item) {
    using I = std::remove_cvref_t<Item>;
    if constexpr (detail::IsExpectedItem<I>::value) {
        if (!item)
            return std::unexpected(
                CandidateItemError(platform::make_error<typename I::error_type>(std::move(item.error()))));
        return flatten_candidate_item<Candidate>(std::move(*item));
    } else if constexpr (detail::IsPriorityChoice<I>::value) {
        return std::visit(
            []<class Side>(Side&& side) -> std::expected<Candidate, CandidateItemError> {
                using S = std::remove_cvref_t<Side>;
                constexpr bool higher = std::is_same_v<S, typename I::Higher>;
                using Part = std::conditional_t<higher, typename Candidate::Higher, typename Candidate::Lower>;
                auto part = flatten_candidate_item<decltype(std::declval<Part>().candidate)>(std::move(side.candidate));
                if (!part) return std::unexpected(std::move(part.error()));
                return Candidate(Part{std::move(*part)});
            },
            std::move(item.variant()));
    } else {
        static_assert(std::is_same_v<I, Candidate>, "an item must be the candidate, a result of it or a choice");
        return std::forward<Item>(item);
    }
}

// The sequence of `S` with every item flattened.
template <CandidateSequence S, class Candidate>
class FlattenedCandidates {
public:
    using Item = std::expected<Candidate, CandidateItemError>;

    explicit FlattenedCandidates(S inner) : inner_(std::move(inner)) {}

    std::optional<Item> next() {
        auto item = inner_.next();
        if (!item) return std::nullopt;
        return flatten_candidate_item<Candidate>(std::move(*item));
    }
    void defer_pairing() { defer_candidate_pairing(inner_); }

private:
    S inner_;
};

// `R` with its candidate items flattened, so that a priority chain over resolvers whose items
// are results can be solved over.
template <UsageResolver R>
struct FlattenedResolver {
    using Candidate = typename R::Candidate;
    using Candidates = FlattenedCandidates<typename R::Candidates, Candidate>;
    using Error = typename R::Error;

    R inner;

    ResolveResult<FlattenedResolver> resolve(const ResolvableUsage& usage) const {
        auto answer = inner.resolve(usage);
        if (!answer) return std::unexpected(std::move(answer.error()));
        return std::move(*answer).map_candidates(
            [](typename R::Candidates candidates) { return Candidates(std::move(candidates)); });
    }
    bool prefetch(const ResolvableUsage& usage) const { return prefetch_candidates(inner, usage); }
    bool resolves_from_requests_ahead(const ResolvableUsage& usage) const {
        return resolve::resolves_from_requests_ahead(inner, usage);
    }
    bool answered_ahead(const ResolvableUsage& usage) const { return resolve::answered_ahead(inner, usage); }
    bool take_read_ahead(const ResolvableUsage& usage) const { return resolve::take_read_ahead(inner, usage); }
};

} // namespace bundra::resolve
