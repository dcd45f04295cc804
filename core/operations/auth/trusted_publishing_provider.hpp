#pragma once

#include "core/operations/auth/publish_auth_error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <variant>

namespace bundra::operations {

// The identity-token variables of the supported CI systems; unset, empty or non-UTF-8 values
// are absent.
struct CiOidcEnvironment {
    std::optional<std::string> actions_request_token; // ACTIONS_ID_TOKEN_REQUEST_TOKEN
    std::optional<std::string> actions_request_url;   // ACTIONS_ID_TOKEN_REQUEST_URL
    std::optional<std::string> gitlab_oidc_token;     // GITLAB_OIDC_TOKEN
};

struct GithubProvider {
    std::string request_token;
    std::string request_url;
};
struct GitlabProvider {
    std::string oidc_token;
};
using TrustedPublishingProvider = std::variant<GithubProvider, GitlabProvider>;

enum class TrustedPublishingMode { Auto, Always, Never };

CiOidcEnvironment read_ci_oidc_environment();

// The one complete CI environment, if any.
std::expected<std::optional<TrustedPublishingProvider>, PublishAuthError>
detect_trusted_publishing_provider(const CiOidcEnvironment& environment);

// As detection, but no provider is an error that says what is missing.
std::expected<TrustedPublishingProvider, PublishAuthError>
require_trusted_publishing_provider(const CiOidcEnvironment& environment);

} // namespace bundra::operations
