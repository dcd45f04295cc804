#pragma once

#include "platform/http/client.hpp"
#include "platform/http/http_error.hpp"
#include "platform/url/url.hpp"

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace bundra::auth {

// A request's URL as parsed once, for the builders of every send of that request: the text as the
// URL parser writes it (as given when it did not parse), and the fault a build reports, if any.
// The parsed URL is shared, not copied, by the builders and the requests they build.
struct CheckedUrl {
    std::string text;
    std::shared_ptr<const platform::url::Url> parsed; // null when the URL did not parse
    std::optional<platform::http::HttpError> error;

    static CheckedUrl of(std::string_view url);
};

// One request being put together for a client: method, URL and headers, no body. A fault (a
// URL that does not parse or has no host, a header value that is not valid) is kept inside
// and comes out of build(), before anything is sent. With a body sink the response body is
// streamed to it instead of being kept in the response.
class RequestBuilder {
public:
    RequestBuilder(const platform::http::Client& client, platform::http::Method method, std::string_view url);
    RequestBuilder(const platform::http::Client& client, platform::http::Method method, const CheckedUrl& url);

    // Header values never reach a log or a message, so a secret may go here.
    RequestBuilder& header(std::string_view name, std::string_view value);

    // Only the body of a status from 200 to 299 reaches `sink`, so a refused attempt that is
    // retried leaves nothing in it. `start`, when given, hears of the response first. Both must
    // outlive every send of this builder.
    RequestBuilder& body_sink(const platform::http::BodySink& sink, const platform::http::StartSink* start = nullptr);
    // The response comes back once its head is in, its body unread in `body_stream`.
    RequestBuilder& leave_body_unread();

    const platform::http::Client& client() const { return *client_; }
    const platform::http::BodySink* body_sink() const { return sink_; }
    const platform::http::StartSink* start_sink() const { return start_; }
    bool leaves_body_unread() const { return leave_body_unread_; }
    platform::http::Method method() const { return request_.method; }
    // The URL as the URL parser writes it (the text as given when it did not parse).
    const std::string& url() const { return request_.url; }
    // The parsed URL; null when the URL did not parse.
    const platform::url::Url* parsed_url() const { return request_.parsed_url.get(); }
    // The fault `build` reports, if any, without building.
    const std::optional<platform::http::HttpError>& fault() const { return error_; }
    std::expected<platform::http::Request, platform::http::HttpError> build() const&;
    // The same from a builder that is not used again: the request is moved out, not copied.
    std::expected<platform::http::Request, platform::http::HttpError> build() &&;

private:
    const platform::http::Client* client_;
    platform::http::Request request_;
    std::optional<platform::http::HttpError> error_;
    const platform::http::BodySink* sink_ = nullptr;
    const platform::http::StartSink* start_ = nullptr;
    bool leave_body_unread_ = false;
};

// Makes a fresh builder for one fixed request each time it is called, so that no request is
// ever cloned or sent twice.
using RequestFactory = std::function<RequestBuilder(const platform::http::Client&)>;

inline constexpr std::string_view json_document_accept = "application/vnd.github.raw, application/json, text/plain";
inline constexpr std::string_view archive_accept =
    "application/zip, application/octet-stream, application/vnd.github.raw";
inline constexpr std::string_view source_file_accept =
    "application/vnd.github.raw, text/plain, application/octet-stream";
inline constexpr std::string_view probe_accept = json_document_accept;

// The four requests of index and remote-project reads.
RequestFactory json_document_request(std::string url); // index documents, .project.json, .meta.json
RequestFactory archive_request(std::string url);       // .kpar downloads
RequestFactory source_file_request(std::string url);   // source files of a remote source tree
RequestFactory probe_request(std::string url);         // HEAD probes of HTTP(S) usages
// Any method and Accept value, for callers that are handed the Accept value.
RequestFactory request_factory(platform::http::Method method, std::string url, std::string accept);
// The same for a URL already checked.
RequestFactory request_factory(platform::http::Method method, CheckedUrl url, std::string accept);
// Every builder of `factory`, streaming its body to `sink` after telling `start`, when given, of
// the response (both must outlive them).
RequestFactory with_body_sink(RequestFactory factory, const platform::http::BodySink& sink,
                              const platform::http::StartSink* start = nullptr);
// Every builder of `factory`, leaving the body of its response unread.
RequestFactory with_unread_body(RequestFactory factory);

// "GET", "HEAD", ...
std::string_view method_name(platform::http::Method method);

} // namespace bundra::auth
