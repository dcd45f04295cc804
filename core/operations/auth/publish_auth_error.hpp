#pragma once

#include "core/model/variant_error.hpp"
#include "platform/error/error.hpp"
#include "platform/http/http_error.hpp"
#include "platform/json/json_error.hpp"

#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace bundra::operations {

struct PublishAuthErrorVariants {
    struct InvalidApiRoot {
        std::string url;
        std::string reason;
    };
    struct TrustedPublishingUnavailable {};
    struct MissingTrustedPublishingEnvironment {
        std::string provider; // "github" or "gitlab"
        std::vector<std::string> variables;
    };
    struct MultipleTrustedPublishingProviders {};
    // `source`: why the URL was refused (it does not parse, or would carry the token in the clear).
    struct InvalidGithubOidcRequestUrl {
        platform::ErrorPtr source;
    };
    struct TrustedPublishingHttp {
        std::string context;
        platform::http::HttpError source;
    };
    struct TrustedPublishingProviderHttpStatus {
        std::string provider;
        int status;
    };
    struct TrustedPublishingExchangeHttpStatus {
        std::string url;
        int status;
        std::string detail;
    };
    struct TrustedPublishingResponseBody {
        std::string context;
        platform::http::HttpError source;
    };
    struct MalformedJsonResponse {
        std::string context;
        platform::json::Error source;
    };
    struct MissingJsonField {
        std::string context;
        std::string field;
    };
    using Variant = std::variant<InvalidApiRoot, TrustedPublishingUnavailable, MissingTrustedPublishingEnvironment,
                                 MultipleTrustedPublishingProviders, InvalidGithubOidcRequestUrl, TrustedPublishingHttp,
                                 TrustedPublishingProviderHttpStatus, TrustedPublishingExchangeHttpStatus,
                                 TrustedPublishingResponseBody, MalformedJsonResponse, MissingJsonField>;
};

// The publish failures of the authentication side: a bad API root and every step of trusted
// publishing. The publish command's own error shows these unchanged.
class PublishAuthError final : public model::VariantError<PublishAuthErrorVariants> {
public:
    using VariantError::VariantError;
    // From any one variant, as a returned or thrown value would be.

    std::string message() const override;
    const platform::Error* source() const override;
};

} // namespace bundra::operations
