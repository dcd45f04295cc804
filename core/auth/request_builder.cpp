/*
 * Puts together HTTP requests and the factories that make them afresh for each send. A URL is
 * checked once, and its result is shared by every builder made from it. A builder keeps its first
 * fault and reports it from `build`, so calls can be chained without a test after each one.
 * Factories wrap one another: the outer one calls the inner one for a builder and then sets its
 * own option on it.
 */
#include "core/auth/request_builder.hpp"

#include <algorithm>

namespace bundra::auth {

using platform::http::HttpError;
using platform::http::Method;

namespace {

// A line break in a value would end the header and let the rest pass as another one, so CR, LF and
// NUL are refused.
bool is_valid_header_value(std::string_view value) {
    return std::none_of(value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

bool is_valid_header_name(std::string_view name) {
    // The two bounds also refuse bytes above 127, whether `char` is signed (they are negative and
    // fail the first) or unsigned (they fail the second).
    return !name.empty() &&
           std::all_of(name.begin(), name.end(), [](char c) { return c > ' ' && c < 127 && c != ':'; });
}

} // namespace

CheckedUrl CheckedUrl::of(std::string_view url) {
    CheckedUrl checked;
    auto parsed = platform::url::Url::parse(url);
    if (!parsed) {
        // There is no normalized form to show, so the text as given goes into the error.
        checked.text = std::string(url);
        checked.error = HttpError(HttpError::Kind::Build, checked.text, parsed.error().message());
        return checked;
    }
    checked.text = parsed->href();
    // A URL without a host keeps its parsed form beside the error, so a non-null `parsed` alone
    // does not mean that the request can be built. The host must be read before the move below
    // empties the local value.
    if (!parsed->host_str() || parsed->host_str()->empty())
        checked.error = HttpError(HttpError::Kind::Build, checked.text, "URL has no host");
    checked.parsed = std::make_shared<const platform::url::Url>(std::move(*parsed));
    return checked;
}

RequestBuilder::RequestBuilder(const platform::http::Client& client, Method method, std::string_view url)
    : RequestBuilder(client, method, CheckedUrl::of(url)) {}

RequestBuilder::RequestBuilder(const platform::http::Client& client, Method method, const CheckedUrl& url)
    : client_(&client), error_(url.error) {
    request_.method = method;
    request_.url = url.text;
    request_.parsed_url = url.parsed;
}

RequestBuilder& RequestBuilder::header(std::string_view name, std::string_view value) {
    // The first fault wins; later headers are neither checked nor added.
    if (error_) return *this;
    // The value is left out of the error: it may be a token.
    if (!is_valid_header_name(name) || !is_valid_header_value(value)) {
        error_ = HttpError(HttpError::Kind::Build, request_.url, "invalid header value");
        return *this;
    }
    request_.headers.add(std::string(name), std::string(value));
    return *this;
}

RequestBuilder& RequestBuilder::body_sink(const platform::http::BodySink& sink,
                                          const platform::http::StartSink* start) {
    // Only the addresses are kept, and calling this again replaces both, so leaving out `start`
    // clears an earlier one.
    sink_ = &sink;
    start_ = start;
    return *this;
}

RequestBuilder& RequestBuilder::leave_body_unread() {
    leave_body_unread_ = true;
    return *this;
}

// Copies the request, which leaves the builder able to build again.
std::expected<platform::http::Request, HttpError> RequestBuilder::build() const& {
    if (error_) return std::unexpected(*error_);
    return request_;
}

std::expected<platform::http::Request, HttpError> RequestBuilder::build() && {
    if (error_) return std::unexpected(*error_);
    return std::move(request_);
}

// The URL is parsed once for every builder the factory makes: a request may be sent a few times
// (unauthenticated, then with each credential), and each parse costs more than the rest of a build.
RequestFactory request_factory(Method method, std::string url, std::string accept) {
    return request_factory(method, CheckedUrl::of(url), std::move(accept));
}

RequestFactory request_factory(Method method, CheckedUrl url, std::string accept) {
    // The captured URL and Accept value stay in the factory and serve every call; only the client
    // differs. A bad URL or Accept value does not fail here but travels in the builder as its
    // fault.
    return [method, url = std::move(url), accept = std::move(accept)](const platform::http::Client& client) {
        RequestBuilder builder(client, method, url);
        builder.header("Accept", accept);
        return builder;
    };
}

RequestFactory with_body_sink(RequestFactory factory, const platform::http::BodySink& sink,
                              const platform::http::StartSink* start) {
    // The sink is captured by reference and `start` as a pointer, so copies of the factory stream
    // to the same objects.
    return [factory = std::move(factory), &sink, start](const platform::http::Client& client) {
        RequestBuilder builder = factory(client);
        builder.body_sink(sink, start);
        return builder;
    };
}

RequestFactory with_unread_body(RequestFactory factory) {
    return [factory = std::move(factory)](const platform::http::Client& client) {
        RequestBuilder builder = factory(client);
        builder.leave_body_unread();
        return builder;
    };
}

RequestFactory json_document_request(std::string url) {
    return request_factory(Method::Get, std::move(url), std::string(json_document_accept));
}
RequestFactory archive_request(std::string url) {
    return request_factory(Method::Get, std::move(url), std::string(archive_accept));
}
RequestFactory source_file_request(std::string url) {
    return request_factory(Method::Get, std::move(url), std::string(source_file_accept));
}
// HEAD asks for the status and headers without the body.
RequestFactory probe_request(std::string url) {
    return request_factory(Method::Head, std::move(url), std::string(probe_accept));
}

std::string_view method_name(Method method) {
    switch (method) {
    case Method::Get: return "GET";
    case Method::Head: return "HEAD";
    case Method::Post: return "POST";
    case Method::Put: return "PUT";
    case Method::Delete: return "DELETE";
    }
    return "GET";
}

} // namespace bundra::auth
