/*
 * Finds an index's endpoints during a login: an anonymous discovery comes first, and an
 * authenticated retry follows only when its error looks like a demand for credentials. A failure
 * at any step goes through one helper that reports it and yields an empty optional, so the caller
 * learns the reason only through the reporter. The retry fetches the discovery document itself,
 * decides by the status and, on 200, hands the still unread body on to be parsed and resolved.
 */
#include "core/operations/auth/login_discovery.hpp"

#include "core/index/index_discovery.hpp"
#include "core/operations/auth/probe_request.hpp"
#include "core/operations/auth/probe_response.hpp"
#include "platform/http/body_text.hpp"
#include "platform/http/status_text.hpp"

#include <fmt/format.h>

namespace bundra::operations {
namespace {

using Endpoints = std::optional<index::ResolvedIndexEndpoints>;

Endpoints discovery_failed(LoginReporter& reporter, std::string message) {
    reporter.report(LoginEvent{LoginEvent::DiscoveryFailed{std::move(message)}});
    return std::nullopt;
}

// A 401 or 403 leads to the retry, while a 429 or 500 does not. An error that carries no status
// gives false, as the empty optional stops the chain before it is dereferenced.
bool asks_for_credentials(const index::DiscoveryError& error) {
    const auto status = error.bad_status();
    return status && *status >= 400 && *status <= 499 && *status != 429;
}

Endpoints endpoints_from_document(platform::http::Response& response, const std::string& url,
                                  const index::IndexLocation& location, LoginReporter& reporter) {
    // Only the head of the response has arrived so far, so receiving the body can still fail after
    // a 200.
    auto text = platform::http::read_body_text(response);
    if (!text)
        return discovery_failed(reporter, fmt::format("failed to read HTTP response body from `{}`: {}", url,
                                                      platform::format_error_chain(text.error())));
    auto raw = index::parse_index_config_json(*text);
    if (!raw)
        return discovery_failed(reporter,
                                fmt::format("failed to parse JSON from `{}`: {}", url, raw.error().message()));
    auto endpoints = index::resolve_index_endpoints(*raw, url, location);
    if (!endpoints) return discovery_failed(reporter, platform::format_error_chain(endpoints.error()));
    return std::move(*endpoints);
}

Endpoints retry_with_token(const index::IndexLocation& location, const std::string& token, LoginReporter& reporter) {
    const std::string url = index::index_location_join(location, index::kDiscoveryDocumentName).href();
    // This client does not follow redirects, so a 3xx reaches the checks below and its target is
    // reported instead of being sent the token.
    auto probe_client = build_probe_client();
    if (!probe_client)
        return discovery_failed(
            reporter, fmt::format("could not build the probe HTTP client: {}", probe_client.error().message()));
    auto response = send_probe_request(*probe_client, platform::http::Method::Get, url, token);
    if (!response)
        return discovery_failed(reporter, fmt::format("HTTP request to `{}` failed: {}", url, response.error()));

    const int status = response->status;
    // Just 200 is parsed; a 204, for example, falls through to the last failure with its status.
    if (status == 200) return endpoints_from_document(*response, url, location, reporter);
    // An absent document is no failure here: the endpoints are then made from the location alone.
    if (status == 404) return index::read_only_endpoints(location);
    if (status >= 300 && status <= 399)
        return discovery_failed(reporter, fmt::format("the authenticated retry for `{}` was redirected to `{}`", url,
                                                      location_header_text(*response)));
    if (status == 429)
        return discovery_failed(reporter,
                                fmt::format("the authenticated retry for `{}` was rate limited (HTTP 429)", url));
    return discovery_failed(reporter, fmt::format("the authenticated retry for `{}` returned status {}", url,
                                                  platform::http::status_text(status)));
}

} // namespace

Endpoints auth_retry_request(const platform::http::Client& client, const index::IndexLocation& location,
                             const std::string& token, LoginReporter& reporter) {
    auto discovered = index::discover_index_endpoints_no_auth(client, location, index::DiscoveryDocument::AllowAbsent);
    if (discovered) return std::move(*discovered);
    // The retry builds its own client; `client` serves the anonymous attempt only.
    if (asks_for_credentials(discovered.error())) return retry_with_token(location, token, reporter);
    return discovery_failed(reporter, platform::format_error_chain(discovered.error()));
}

} // namespace bundra::operations
