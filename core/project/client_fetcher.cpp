/*
 * Turns a URL and an Accept value into GET requests for one shared client, either sent now or
 * started ahead of need. Immediate calls hand back the client's response, or just its head when
 * the body goes to a sink. The calls that start work early first check that the URL parses and
 * carries no user information; otherwise they leave the client alone.
 */
#include "core/project/client_fetcher.hpp"

#include "core/auth/credential_transport.hpp"

#include <charconv>

namespace bundra::project {

namespace {

// Immediate and early requests are both built here, so the two carry the same transport URL and
// Accept header for the same arguments.
platform::http::Request request_of(platform::http::Method method, const std::string& url, std::string_view accept) {
    platform::http::Request request;
    request.method = method;
    request.url = auth::url_for_transport(url);
    request.headers.add("Accept", std::string(accept));
    return request;
}

// The whole text must be one decimal number that fits 64 bits: "120" gives 120, while "120 ",
// "-1", an empty value or an overflowing one counts as no length, not as an error.
std::optional<std::uint64_t> parse_length(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

} // namespace

ResponseHead response_head(const platform::http::Response& response) {
    return ResponseHead{response.status, response.url, parse_length(response.headers.get("Content-Length"))};
}

std::expected<platform::http::Response, platform::http::HttpError> ClientFetcher::get(const std::string& url,
                                                                                      std::string_view accept) const {
    return client_.send(request_of(platform::http::Method::Get, url, accept));
}

std::expected<ResponseHead, platform::http::HttpError>
ClientFetcher::get_streaming(const std::string& url, std::string_view accept, const ChunkSink& sink,
                             const platform::http::StartSink& start) const {
    // Body bytes go to the sink as they arrive, so only status, URL and length are returned.
    auto response = client_.send_streaming(request_of(platform::http::Method::Get, url, accept), sink, start);
    if (!response) return std::unexpected(response.error());
    return response_head(*response);
}

std::expected<platform::http::Response, platform::http::HttpError> ClientFetcher::open(const std::string& url,
                                                                                       std::string_view accept) const {
    return client_.open(request_of(platform::http::Method::Get, url, accept));
}

} // namespace bundra::project

namespace bundra::project {

namespace {

// A URL with user information is left to the request itself, which may drop it with a warning.
bool may_start_ahead(const std::string& url) {
    // A URL that does not parse is also held back, which leaves its error to the real request.
    const auto parsed = platform::url::Url::parse(url);
    return parsed && parsed->username().empty() && parsed->password().empty();
}

} // namespace

bool ClientFetcher::prefetch(const std::string& url, std::string_view accept) const {
    // A URL that may not start ahead answers true without reaching the client; false can come only
    // from the client's own prefetch.
    return !may_start_ahead(url) || client_.prefetch(request_of(platform::http::Method::Get, url, accept));
}

void ClientFetcher::prefetch_open(const std::string& url, std::string_view accept) const {
    if (may_start_ahead(url)) client_.prefetch_open(request_of(platform::http::Method::Get, url, accept));
}

bool ClientFetcher::starts_ahead(const std::string& url, std::string_view) const {
    // Both conditions are needed: a client set to zero requests ahead starts nothing early,
    // whatever the URL.
    return client_.settings().max_requests_ahead > 0 && may_start_ahead(url);
}

void ClientFetcher::prefetch_download(const std::string& url, std::string_view accept, std::uint64_t max_bytes) const {
    if (may_start_ahead(url)) client_.prefetch_to_file(request_of(platform::http::Method::Get, url, accept), max_bytes);
}

} // namespace bundra::project
