#pragma once

#include "core/resolve/usage_resolver.hpp"

#include "platform/text/debug_quote.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bundra::resolve {

// The candidates of several sequences, one sequence after the other, each whole and in order.
template <CandidateSequence S>
class ConcatenatedCandidates {
public:
    using Item = typename S::Item;

    ConcatenatedCandidates() = default;
    explicit ConcatenatedCandidates(std::vector<S> sequences) {
        sequences_.reserve(sequences.size());
        for (S& sequence : sequences)
            sequences_.emplace_back(std::move(sequence));
    }

    // An exhausted sequence is dropped at once, with whatever it holds.
    std::optional<Item> next() {
        for (; front_ < sequences_.size(); sequences_[front_++].reset()) {
            if (auto item = sequences_[front_]->next()) return item;
        }
        return std::nullopt;
    }

    // Within the sequence handing out now.
    void start_ahead(std::size_t count) {
        if (front_ < sequences_.size()) start_candidates_ahead(*sequences_[front_], count);
    }

private:
    // A vector, not a deque: the candidates are moved many times on their way to the solver, and
    // a moved deque allocates anew for the one it leaves behind.
    std::vector<std::optional<S>> sequences_;
    std::size_t front_ = 0; // those before it are exhausted and dropped
};

// Asks every resolver of a list about the same usage and offers the candidates of all that
// resolved it, in list order. Every resolver is asked even after one failed; the failure
// earliest in the list is then the answer. An inner "not found" counts as a refusal of the
// whole, so that a project no index has is unresolvable rather than not found.
template <UsageResolver R>
struct SequentialResolver {
    using Candidate = typename R::Candidate;
    using Candidates = ConcatenatedCandidates<typename R::Candidates>;
    using Error = typename R::Error;

    std::vector<R> resolvers;

    ResolveResult<SequentialResolver> resolve(const ResolvableUsage& usage) const;
};

template <class R>
ResolveResult<SequentialResolver<R>> sequential_resolver_resolve(const SequentialResolver<R>& resolver,
                                                                 const ResolvableUsage& usage) {
    using Inner = typename R::Candidates;
    using Outcome = ResolutionOutcome<ConcatenatedCandidates<Inner>>;

    std::vector<ResolveResult<R>> results;
    results.reserve(resolver.resolvers.size());
    for (const R& inner : resolver.resolvers)
        results.push_back(inner.resolve(usage));

    std::vector<Inner> sequences;
    std::vector<std::string> reasons;
    bool recognised = false;
    for (auto& result : results) {
        if (!result) return std::unexpected(std::move(result.error()));
        if (auto* candidates = result->candidates()) {
            sequences.push_back(std::move(*candidates));
            recognised = true;
            continue;
        }
        if (!std::holds_alternative<outcome::UnsupportedUsageType>(result->variant())) recognised = true;
        reasons.push_back(std::move(*result->reason()));
    }
    if (!sequences.empty())
        return Outcome(
            outcome::Resolved<ConcatenatedCandidates<Inner>>{ConcatenatedCandidates<Inner>(std::move(sequences))});
    if (recognised) return Outcome(outcome::Unresolvable{platform::text::debug_list(reasons)});
    return Outcome(outcome::UnsupportedUsageType{platform::text::debug_list(reasons)});
}

template <UsageResolver R>
ResolveResult<SequentialResolver<R>> SequentialResolver<R>::resolve(const ResolvableUsage& usage) const {
    return sequential_resolver_resolve(*this, usage);
}

} // namespace bundra::resolve
