/*
 * Sends one HTTP request anonymously, with a bearer token or with a stored credential, and can
 * repeat an anonymous request with a credential. The authorized calls take the builder by value
 * and pass it through `authorize`, which either refuses or adds the header; then they send it
 * through `send_logged` or hand back the built request. Anonymous sends go straight to
 * `send_logged`, without the transport check. Failures come back as `HttpError` values, and the
 * debug lines name the kind of credential, not its value.
 */
#include "core/auth/single_credential_send.hpp"

#include "core/auth/credential_transport.hpp"
#include "core/auth/log_targets.hpp"

#include "platform/crypto/base64.hpp"
#include "platform/http/status_text.hpp"
#include "platform/log/logger.hpp"
#include "platform/text/debug_quote.hpp"
#include "platform/url/redact.hpp"

#include <fmt/format.h>

namespace bundra::auth {

using platform::http::HttpError;

namespace {

// `kind` is "no auth", "basic auth" or "bearer auth".
SendResult send_logged(const RequestBuilder& builder, std::string_view kind) {
    auto request = builder.build();
    // A request that cannot be built ends here, before a log line or a send.
    if (!request) return std::unexpected(request.error());
    // The lines' texts are made only where they are shown: a lock sends thousands of requests.
    const bool shown = platform::log::enabled(platform::log::Level::Debug, log_targets::auth);
    // Logged before the send, so the attempt shows even when no response follows.
    if (shown)
        platform::log::debug(log_targets::auth, "{} ({}) `{}`", method_name(request->method), kind,
                             platform::url::redact_url_userinfo(request->url));
    const platform::http::BodySink* sink = builder.body_sink();
    // `send_streaming` takes a start sink by reference, so this default stands in when the builder
    // has none.
    const platform::http::StartSink no_start;
    const platform::http::StartSink* start = builder.start_sink() != nullptr ? builder.start_sink() : &no_start;
    // An unread body wins over a sink: `open` is used even when the builder also has one. A start
    // sink without a body sink is not used.
    auto response = builder.leaves_body_unread() ? builder.client().open(*request)
                     : sink != nullptr           ? builder.client().send_streaming(*request, *sink, *start)
                                                 : builder.client().send(*request);
    if (!response || !shown) return response;
    platform::log::debug(log_targets::auth, "response to ({}) `{}`: status {}, content type {}", kind,
                         platform::url::redact_url_userinfo(response->url),
                         platform::http::status_text(response->status),
                         platform::text::debug_option(response->headers.get("Content-Type")));
    return response;
}

// Credentials go only over HTTPS or to a loopback host; a builder fault is reported first.
std::optional<HttpError> refuse_plain_http(const RequestBuilder& builder) {
    if (const auto& fault = builder.fault()) return *fault;
    // A builder with neither a fault nor a parsed URL is refused too, since there is no host to
    // check.
    if (builder.parsed_url() && may_carry_credentials(*builder.parsed_url())) return std::nullopt;
    return HttpError(HttpError::Kind::Build, builder.url(),
                     fmt::format("refusing to send credentials to `{}` over plain HTTP; use an https:// URL "
                                 "(plain HTTP may carry credentials only to a loopback host)",
                                 platform::url::redact_url_userinfo(builder.url())));
}

// Adds the Authorization header, unless the request may not carry it.
std::optional<HttpError> authorize(RequestBuilder& builder, std::string_view value) {
    // The check comes before the header, so a refused builder is never given the credential.
    if (auto refusal = refuse_plain_http(builder)) return refusal;
    builder.header("Authorization", value);
    return std::nullopt;
}

// The builder is this function's own, so the header does not reach the caller's copy. `value` is
// only a view: the callers pass a temporary string, which lives until this call has returned.
SendResult send_with_authorization(RequestBuilder builder, std::string_view value, std::string_view kind) {
    if (auto refusal = authorize(builder, value)) return std::unexpected(std::move(*refusal));
    return send_logged(builder, kind);
}

// Passes the same check as `send_with_authorization`, but nothing is logged or sent.
std::expected<platform::http::Request, HttpError> request_with_authorization(RequestBuilder builder,
                                                                             std::string_view value) {
    if (auto refusal = authorize(builder, value)) return std::unexpected(std::move(*refusal));
    return std::move(builder).build();
}

std::string bearer_value(std::string_view token) { return fmt::format("Bearer {}", token); }

// Basic joins name and password with a colon and encodes the result: name `a` and password `b`
// give `a:b`, and so `Basic YTpi`.
std::string authorization_value(const HttpCredential& credential) {
    if (!credential.is_basic()) return bearer_value(credential.token());
    return "Basic " +
           platform::crypto::base64_encode(fmt::format("{}:{}", credential.username(), credential.password()));
}

// Must choose by the same test as `authorization_value`, or the log would name the wrong kind.
std::string_view kind_of(const HttpCredential& credential) {
    return credential.is_basic() ? "basic auth" : "bearer auth";
}

} // namespace

SendResult send_no_auth(const RequestBuilder& builder) { return send_logged(builder, "no auth"); }

SendResult send_bearer_auth(RequestBuilder builder, std::string_view token) {
    return send_with_authorization(std::move(builder), bearer_value(token), "bearer auth");
}

SendResult send_credential(RequestBuilder builder, const HttpCredential& credential) {
    return send_with_authorization(std::move(builder), authorization_value(credential), kind_of(credential));
}

std::expected<platform::http::Request, HttpError> credential_request(RequestBuilder builder,
                                                                     const HttpCredential& credential) {
    return request_with_authorization(std::move(builder), authorization_value(credential));
}

std::expected<platform::http::Request, HttpError> bearer_request(RequestBuilder builder, std::string_view token) {
    return request_with_authorization(std::move(builder), bearer_value(token));
}

// A bearer credential works here as well, because `send_credential` picks the scheme.
SendResult send_basic_auth_with_fallback(const HttpCredential& credential, const platform::http::Client& client,
                                         const RequestBuilder& first, const RequestFactory& factory) {
    auto response = send_no_auth(first);
    if (!response) return response;
    // After 401, 403 or 404 a second request follows, while 200, 302, 429 and 500 are returned as
    // they are. 429 means too many requests, which one more request would not help.
    if (!is_client_error(response->status) || response->status == 429) return response;
    log_trying_lower(response->status);
    // The first response is dropped here: when the second request is refused or fails, the caller
    // gets that error and not the first status.
    return send_credential(factory(client), credential);
}

void log_trying_lower(int status) {
    platform::log::debug(log_targets::auth, "higher priority auth request returned status {}, trying lower",
                         platform::http::status_text(status));
}

} // namespace bundra::auth
