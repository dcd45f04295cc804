#pragma once

#include "platform/error/error.hpp"
#include "platform/http/http_error.hpp"

#include <string>

namespace bundra::resolve {

// Building the HTTP client of resolution and downloads failed. The client's reason and its
// first cause are part of the text, so the error has no cause of its own.
class HttpClientBuildError final : public platform::Error {
public:
    explicit HttpClientBuildError(platform::http::HttpError inner) : inner(std::move(inner)) {}

    platform::http::HttpError inner;

    std::string message() const override;
};

} // namespace bundra::resolve
