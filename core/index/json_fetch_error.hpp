#pragma once

#include "platform/error/error.hpp"
#include "platform/http/http_error.hpp"
#include "platform/json/error.hpp"

#include <string>
#include <variant>

namespace bundra::index {

// The failure of one HTTP request for a JSON document of an index. `url` is the request URL.
class JsonFetchError final : public platform::Error {
public:
    struct Request {
        std::string url;
        platform::http::HttpError source;
    };
    struct BadHttpStatus {
        std::string url;
        int status;
    };
    struct Body {
        std::string url;
        platform::http::HttpError source;
    };
    struct JsonParse {
        std::string url;
        platform::json::Error source;
    };
    using Variant = std::variant<Request, BadHttpStatus, Body, JsonParse>;

    explicit JsonFetchError(Variant variant) : variant_(std::move(variant)) {}
    const Variant& variant() const { return variant_; }

    std::string message() const override;
    const platform::Error* source() const override;

private:
    Variant variant_;
};

} // namespace bundra::index
