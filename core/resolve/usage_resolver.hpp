#pragma once

#include "core/resolve/candidate_sequence.hpp"
#include "core/resolve/resolution_outcome.hpp"
#include "core/resolve/resolvable_usage.hpp"

#include "platform/error/error.hpp"

#include <concepts>
#include <expected>

// Resolvers are bound statically: a combining resolver is written once over this concept and
// instantiated for each combination of resolvers it holds.
namespace bundra::resolve {

template <class R>
using ResolveResult = std::expected<ResolutionOutcome<typename R::Candidates>, typename R::Error>;

// Answers which projects could satisfy one usage. A resolver names its candidate sequence, the
// project kind its candidates are, and its error; `resolve` borrows the usage and defers to the
// sequence whatever reading, downloading or cloning the answer does not need.
template <class R>
concept UsageResolver = requires(const R& resolver, const ResolvableUsage& usage) {
    typename R::Candidate;
    typename R::Error;
    requires CandidateSequence<typename R::Candidates>;
    requires std::derived_from<typename R::Error, platform::Error>;
    { resolver.resolve(usage) } -> std::same_as<ResolveResult<R>>;
};

// Lets a resolver that can start its requests ahead do so for a usage it will be asked about
// next; the answers come when `resolve` is called. Others do nothing. False when the resolver
// has no room to start it now: asking again once answers were taken may.
template <class R>
bool prefetch_candidates(const R& resolver, const ResolvableUsage& usage) {
    if constexpr (requires { resolver.prefetch(usage); })
        return resolver.prefetch(usage);
    else
        return true;
}

// Whether `resolve` of `usage` asks nothing beyond what `prefetch_candidates` starts for it, so
// that its answer can be read ahead of its turn at no cost in requests. Only resolvers that say
// so are read ahead.
template <class R>
bool resolves_from_requests_ahead(const R& resolver, const ResolvableUsage& usage) {
    if constexpr (requires { resolver.resolves_from_requests_ahead(usage); })
        return resolver.resolves_from_requests_ahead(usage);
    else
        return false;
}

// Whether `resolve` of `usage` would wait for no answer: what it reads came in already. Only
// resolvers that say so are read as their answers arrive.
template <class R>
bool answered_ahead(const R& resolver, const ResolvableUsage& usage) {
    if constexpr (requires { resolver.answered_ahead(usage); })
        return resolver.answered_ahead(usage);
    else
        return false;
}

// Read once ahead of its turn, `usage` is taken as `resolve` of it would take it then (what was
// held for it written and kept), without reading it again: the candidates read ahead stand for
// that reading. False when the resolver cannot, with nothing taken: `resolve` must be asked.
// Only for a usage whose reading ahead wrote no record and met no failure.
template <class R>
bool take_read_ahead(const R& resolver, const ResolvableUsage& usage) {
    if constexpr (requires { resolver.take_read_ahead(usage); })
        return resolver.take_read_ahead(usage);
    else
        return false;
}

} // namespace bundra::resolve
