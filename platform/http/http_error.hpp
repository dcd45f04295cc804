#pragma once

#include "platform/error/error.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace platform::http {

// A server certificate that the system's trust store does not vouch for, or that was made out to
// another host: names the host (control characters escaped: it comes from outside) and why.
class UntrustedCertificateError final : public ActionableError {
public:
    UntrustedCertificateError(std::string host, std::string reason)
        : host_(std::move(host)), reason_(std::move(reason)) {}
    const std::string& host() const { return host_; }
    std::string message() const override;

private:
    std::string host_;
    std::string reason_;
};

// A failure of the HTTP client: building it, sending a request, following redirects or
// reading a body. The underlying cause is its source.
class HttpError final : public Error {
public:
    enum class Kind { Build, Request, Redirect, Timeout, Body, BodyRejected };

    HttpError(Kind kind, std::string url, std::string cause);
    // A body refused because it would grow past `limit` bytes; the message names the limit.
    static HttpError body_over_limit(std::string url, std::uint64_t limit);
    // A library the client needs (curl, or ICU for the texts of responses) that cannot be
    // loaded; the message carries `reason`, which names the library, because callers often show
    // the message alone.
    static HttpError library_missing(Kind kind, std::string url, std::string reason);
    // A request refused for the server's certificate: libcurl's `cause`, itself caused by `refusal`.
    static HttpError certificate_refused(std::string url, std::string cause, UntrustedCertificateError refusal);

    Kind kind() const { return kind_; }
    bool is_timeout() const { return kind_ == Kind::Timeout; }
    // Already redacted: never holds a password.
    const std::string& url() const { return url_; }
    // The bound a refused body would have passed, when that was the failure.
    std::optional<std::uint64_t> body_limit() const { return body_limit_; }
    std::string message() const override;
    const Error* source() const override { return cause_.get(); }

private:
    std::string kind_text() const;

    Kind kind_;
    std::string url_;
    ErrorPtr cause_;
    std::optional<std::uint64_t> body_limit_{};
    std::optional<std::string> missing_library_{};
};

} // namespace platform::http
