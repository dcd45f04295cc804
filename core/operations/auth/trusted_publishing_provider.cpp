/*
 * Works out from environment variables which CI system can supply an identity token for
 * publishing. Reading is kept apart from deciding: one function takes a snapshot, and the
 * decisions look at nothing else. The strict decision builds on the lenient one and adds a reason
 * when no provider was found.
 */
#include "core/operations/auth/trusted_publishing_provider.hpp"

#include "platform/text/utf8.hpp"

#include <cstdlib>

namespace bundra::operations {
namespace {

constexpr const char* kRequestToken = "ACTIONS_ID_TOKEN_REQUEST_TOKEN";
constexpr const char* kRequestUrl = "ACTIONS_ID_TOKEN_REQUEST_URL";
constexpr const char* kGitlabToken = "GITLAB_OIDC_TOKEN";

std::optional<std::string> read_variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0' || !platform::text::is_valid_utf8(value)) return std::nullopt;
    // The copy matters because a later change to the environment may alter or free the storage
    // behind getenv.
    return std::string(value);
}

} // namespace

CiOidcEnvironment read_ci_oidc_environment() {
    CiOidcEnvironment environment;
    environment.actions_request_token = read_variable(kRequestToken);
    environment.actions_request_url = read_variable(kRequestUrl);
    environment.gitlab_oidc_token = read_variable(kGitlabToken);
    return environment;
}

std::expected<std::optional<TrustedPublishingProvider>, PublishAuthError>
detect_trusted_publishing_provider(const CiOidcEnvironment& environment) {
    // One GitHub variable alone does not count, so a lone request URL beside a GitLab token
    // selects GitLab and is no conflict.
    const bool github = environment.actions_request_token && environment.actions_request_url;
    if (github && environment.gitlab_oidc_token)
        return std::unexpected(PublishAuthError(PublishAuthError::MultipleTrustedPublishingProviders{}));
    if (github)
        return TrustedPublishingProvider(
            GithubProvider{*environment.actions_request_token, *environment.actions_request_url});
    if (environment.gitlab_oidc_token) return TrustedPublishingProvider(GitlabProvider{*environment.gitlab_oidc_token});
    return std::nullopt;
}

std::expected<TrustedPublishingProvider, PublishAuthError>
require_trusted_publishing_provider(const CiOidcEnvironment& environment) {
    auto detected = detect_trusted_publishing_provider(environment);
    if (!detected) return std::unexpected(std::move(detected.error()));
    if (*detected) return std::move(**detected);
    // Detection found nothing, so there is no GitLab token and at most one GitHub variable is set.
    // The one present points to GitHub, and the error names the other.
    if (environment.actions_request_token)
        return std::unexpected(
            PublishAuthError(PublishAuthError::MissingTrustedPublishingEnvironment{"github", {kRequestUrl}}));
    if (environment.actions_request_url)
        return std::unexpected(
            PublishAuthError(PublishAuthError::MissingTrustedPublishingEnvironment{"github", {kRequestToken}}));
    return std::unexpected(PublishAuthError(PublishAuthError::TrustedPublishingUnavailable{}));
}

} // namespace bundra::operations
