#include "core/index/index_discovery.hpp"

namespace bundra::index {
namespace {

DiscoveryError fetch_error(JsonFetchError::Variant variant) {
    return DiscoveryError(DiscoveryError::Fetch{JsonFetchError(std::move(variant))});
}

} // namespace

std::expected<ResolvedIndexEndpoints, DiscoveryError>
discover_index_endpoints_no_auth(const platform::http::Client& client, const IndexLocation& location,
                                 DiscoveryDocument mode) {
    const std::string url = index_location_join(location, kDiscoveryDocumentName).href();
    platform::http::Request request;
    request.url = url;
    request.headers.add("Accept", std::string(kJsonDocumentAccept));

    auto response = client.send(request);
    if (!response) {
        if (response.error().kind() == platform::http::HttpError::Kind::Body)
            return std::unexpected(fetch_error(JsonFetchError::Body{url, response.error()}));
        return std::unexpected(fetch_error(JsonFetchError::Request{url, response.error()}));
    }
    if (response->status == 404 && mode == DiscoveryDocument::AllowAbsent) return read_only_endpoints(location);
    if (response->status < 200 || response->status > 299)
        return std::unexpected(fetch_error(JsonFetchError::BadHttpStatus{url, response->status}));
    auto raw = parse_index_config_json(response->body);
    if (!raw) return std::unexpected(fetch_error(JsonFetchError::JsonParse{url, raw.error()}));
    return resolve_index_endpoints(*raw, url, location);
}

} // namespace bundra::index
