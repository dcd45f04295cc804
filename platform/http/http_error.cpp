/*
 * Builds the HTTP client's errors and words them on demand from a kind, a redacted URL and
 * optional details. Each factory starts from the constructor with an empty cause, then fills in
 * the one detail that sets its case apart. The message functions later choose their wording by
 * which detail is present.
 */
#include "platform/http/http_error.hpp"

#include "platform/text/control_escape.hpp"
#include "platform/url/redact.hpp"

#include <fmt/format.h>

namespace platform::http {

// An empty `cause` leaves `cause_` null, so `source()` reports no underlying error instead of a
// blank one.
HttpError::HttpError(Kind kind, std::string url, std::string cause)
    : kind_(kind), url_(url::redact_url_userinfo(url)),
      cause_(cause.empty() ? nullptr : make_error<MessageError>(std::move(cause))) {}

HttpError HttpError::body_over_limit(std::string url, std::uint64_t limit) {
    HttpError error(Kind::Body, std::move(url), {});
    error.body_limit_ = limit;
    return error;
}

HttpError HttpError::library_missing(Kind kind, std::string url, std::string reason) {
    HttpError error(kind, std::move(url), {});
    error.missing_library_ = std::move(reason);
    return error;
}

std::string UntrustedCertificateError::message() const {
    // Escaped only here: `host()` still returns the name as it was given.
    return fmt::format("the certificate of `{}` is not trusted ({})", text::escape_control_characters(host_), reason_);
}

HttpError HttpError::certificate_refused(std::string url, std::string cause, UntrustedCertificateError refusal) {
    HttpError error(Kind::Request, std::move(url), {});
    // The constructor wraps plain text only, so the two-level chain is set here: `source()` gives
    // libcurl's text, with the refusal beneath it.
    error.cause_ = make_error<MessageError>(std::move(cause), error_ptr(std::move(refusal)));
    return error;
}

std::string HttpError::message() const {
    // With `Kind::Build` and reason "x" this gives "builder error: x".
    if (missing_library_) return fmt::format("{}: {}", kind_text(), *missing_library_);
    return kind_text();
}

std::string HttpError::kind_text() const {
    switch (kind_) {
    case Kind::Build: return "builder error";
    case Kind::Request: return fmt::format("error sending request for url ({})", url_);
    case Kind::Redirect: return fmt::format("error following redirect for url ({})", url_);
    case Kind::Timeout: return fmt::format("operation timed out for url ({})", url_);
    case Kind::Body:
        if (body_limit_)
            return fmt::format("error reading a body from connection for url ({}): the body is larger than the limit "
                               "of {} bytes",
                               url_, *body_limit_);
        return fmt::format("error reading a body from connection for url ({})", url_);
    case Kind::BodyRejected: return fmt::format("response body refused for url ({})", url_);
    }
    // Reached only if `kind_` holds no listed enumerator.
    return {};
}

} // namespace platform::http
