#pragma once

#include "core/model/variant_error.hpp"
#include "platform/error/error.hpp"
#include "platform/http/http_error.hpp"
#include "platform/json/json_error.hpp"

#include <string>
#include <variant>

namespace bundra::index {

struct JsonFetchErrorVariants {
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
};

// The failure of one HTTP request for a JSON document of an index. `url` is the request URL.
class JsonFetchError final : public model::VariantError<JsonFetchErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override;
    const platform::Error* source() const override;
};

} // namespace bundra::index
