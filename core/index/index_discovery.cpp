/*
 * Finds an index's endpoints by fetching its discovery document and resolving the contents against
 * the index's location. Both public functions run the same steps, and differ in who sends the
 * request and in whether the caller chooses how a 404 is taken.
 */
#include "core/index/index_discovery.hpp"

#include "core/project/client_fetcher.hpp"

namespace bundra::index {
namespace {

std::expected<ResolvedIndexEndpoints, DiscoveryError> discover(const project::RemoteFetcher& sender,
                                                               const IndexLocation& location, DiscoveryDocument mode) {
    const std::string url = index_location_join(location, kDiscoveryDocumentName).href();
    auto raw = fetch_json<IndexConfigRaw>(sender, url, mode);
    if (!raw) return std::unexpected(DiscoveryError(DiscoveryError::Fetch{std::move(raw.error())}));
    // Empty only for a 404 under `AllowAbsent`; with `RequirePresent` it was already an error
    // above.
    if (!*raw) return read_only_endpoints(location);
    return resolve_index_endpoints(**raw, url, location);
}

} // namespace

std::expected<ResolvedIndexEndpoints, DiscoveryError> discover_index_endpoints(const project::RemoteFetcher& sender,
                                                                               const IndexLocation& location) {
    return discover(sender, location, DiscoveryDocument::AllowAbsent);
}

std::expected<ResolvedIndexEndpoints, DiscoveryError>
discover_index_endpoints_no_auth(const platform::http::Client& client, const IndexLocation& location,
                                 DiscoveryDocument mode) {
    // The temporary fetcher lives until `discover` returns.
    return discover(project::ClientFetcher(client), location, mode);
}

} // namespace bundra::index
