#pragma once

#include "platform/error/error.hpp"

#include <string>

namespace platform::http {

// A failure of the HTTP client: building it, sending a request, following redirects or
// reading a body. The underlying cause is its source.
class HttpError final : public Error {
public:
    enum class Kind { Build, Request, Redirect, Timeout, Body, BodyRejected };

    HttpError(Kind kind, std::string url, std::string cause);

    Kind kind() const { return kind_; }
    bool is_timeout() const { return kind_ == Kind::Timeout; }
    // Already redacted: never holds a password.
    const std::string& url() const { return url_; }
    std::string message() const override;
    const Error* source() const override { return cause_.get(); }

private:
    Kind kind_;
    std::string url_;
    ErrorPtr cause_;
};

} // namespace platform::http
