/*
 * Reduces a failure to the form, HTTP status and URL of the index request behind it.
 * `describe_rejected_fetch` walks the chain from the outermost error and stops at the first link
 * that is, or carries, an index failure. The `carried_index_failure` overloads open the resolvers'
 * errors; `from_protocol` and `from_fetch` then map what was found.
 */
#include "bindings/rejected_fetch.hpp"

#include "core/index/discovery_error.hpp"
#include "core/index/index_protocol_error.hpp"
#include "core/index/json_fetch_error.hpp"
#include "core/operations/lock/command_resolver.hpp"
#include "core/resolve/combined_resolver_error.hpp"
#include "core/resolve/infallible.hpp"
#include "core/resolve/priority_resolve_error.hpp"

#include <variant>

namespace bundra::py {
namespace {

using Form = auth::RejectedFetch::Form;

// Only a bad status fills in the number: a 403 gives `{Status, 403, url}`, the other forms 0. The
// last branch takes every alternative not named above it, so a new one would be told as invalid
// JSON.
auth::RejectedFetch from_fetch(const index::JsonFetchError& fetch) {
    return std::visit(
        [](const auto& failure) -> auth::RejectedFetch {
            using F = std::decay_t<decltype(failure)>;
            if constexpr (std::is_same_v<F, index::JsonFetchError::BadHttpStatus>)
                return {Form::Status, failure.status, failure.url};
            else if constexpr (std::is_same_v<F, index::JsonFetchError::Request>)
                return {Form::NoResponse, 0, failure.url};
            else if constexpr (std::is_same_v<F, index::JsonFetchError::Body>)
                return {Form::UnreadableBody, 0, failure.url};
            else
                return {Form::InvalidJson, 0, failure.url};
        },
        fetch.variant());
}

auth::RejectedFetch from_protocol(const index::IndexProtocolError& protocol) {
    if (const auto* fetch = std::get_if<index::IndexProtocolError::Fetch>(&protocol.variant()))
        return from_fetch(fetch->error);
    // Discovery wraps fetch failures of its own, so a 404 met there is told as status 404, just
    // like a direct one. Other failures keep no URL.
    if (const auto* discovery = std::get_if<index::IndexProtocolError::Discovery>(&protocol.variant())) {
        if (const auto* fetch = std::get_if<index::DiscoveryError::Fetch>(&discovery->error.variant()))
            return from_fetch(fetch->error);
    }
    return {Form::IndexProtocolOther, 0, {}};
}

// The index failure a combined resolver carries, if it carries one.
const index::IndexProtocolError* carried_index_failure(const resolve::CombinedResolverError& error) {
    const auto* index = std::get_if<resolve::CombinedResolverError::Index>(&error.variant());
    return index != nullptr ? &index->error : nullptr;
}

const index::IndexProtocolError* carried_index_failure(const resolve::Infallible&) { return nullptr; }

// Also takes a side whose type derives from `platform::Error`, because an exact template match
// beats the conversion to the base. A resolver error that carries an index failure therefore needs
// its own overload, declared above the `PriorityResolveError` one, which does not see later ones.
template <class E>
const index::IndexProtocolError* carried_index_failure(const E&) {
    return nullptr;
}

// Either side of a priority chain, as far down as it goes.
template <class H, class L>
const index::IndexProtocolError* carried_index_failure(const resolve::PriorityResolveError<H, L>& error) {
    return std::visit([](const auto& side) { return carried_index_failure(side.error); }, error.variant());
}

// Carrying errors print as what they carry and add no link to the chain, so the resolvers' own
// error types are opened here.
const index::IndexProtocolError* carried_index_failure(const platform::Error& error) {
    if (const auto* combined = dynamic_cast<const resolve::CombinedResolverError*>(&error))
        return carried_index_failure(*combined);
    if (const auto* command = dynamic_cast<const operations::CommandResolver::Error*>(&error))
        return carried_index_failure(*command);
    return nullptr;
}

} // namespace

auth::RejectedFetch describe_rejected_fetch(const platform::Error& error) {
    for (const platform::Error* link = &error; link != nullptr; link = link->source()) {
        // Asked first, since `source()` would pass over a carried failure. A null answer only
        // means that this link carries none, and the walk goes on.
        if (const auto* carried = carried_index_failure(*link)) return from_protocol(*carried);
        if (const auto* fetch = dynamic_cast<const index::JsonFetchError*>(link)) return from_fetch(*fetch);
        if (const auto* protocol = dynamic_cast<const index::IndexProtocolError*>(link)) return from_protocol(*protocol);
        if (const auto* discovery = dynamic_cast<const index::DiscoveryError*>(link)) {
            if (const auto* fetch = std::get_if<index::DiscoveryError::Fetch>(&discovery->variant()))
                return from_fetch(fetch->error);
            // A discovery failure without a fetch ends the walk, even if it has a source of its
            // own.
            return {Form::IndexProtocolOther, 0, {}};
        }
    }
    return {Form::NotIndexProtocol, 0, {}};
}

} // namespace bundra::py
