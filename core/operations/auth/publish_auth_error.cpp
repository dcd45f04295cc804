/*
 * Gives each publish authentication failure its text and, where it holds one, its underlying
 * cause. Both methods test the alternatives of the same variant in turn. The text leaves a nested
 * cause out, so a caller that wants the full reason must follow source() as well. A new
 * alternative needs its own branch in the message, whose last step takes for granted that one kind
 * is left.
 */
#include "core/operations/auth/publish_auth_error.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace bundra::operations {
namespace {

std::string missing_environment_message(const PublishAuthError::MissingTrustedPublishingEnvironment& e) {
    std::vector<std::string> quoted;
    for (const std::string& name : e.variables)
        quoted.push_back(fmt::format("`{}`", name));
    // Two missing names `A` and `B` give "variables" and, on the next line, the quoted names
    // joined by a comma; a single name gives the singular.
    return fmt::format("trusted publishing provider `{}` requires environment variable{}\n{}", e.provider,
                       e.variables.size() > 1 ? "s" : "", fmt::join(quoted, ", "));
}

} // namespace

std::string PublishAuthError::message() const {
    using E = PublishAuthError;
    if (const auto* e = std::get_if<E::InvalidApiRoot>(&variant()))
        return fmt::format("invalid api_root URL `{}` for publish: {}", e->url, e->reason);
    if (std::holds_alternative<E::TrustedPublishingUnavailable>(variant()))
        return "trusted publishing requires a supported CI environment;\nconfigure GitHub Actions OIDC or GitLab CI "
               "`GITLAB_OIDC_TOKEN`, or use `--trusted-publishing never`";
    if (const auto* e = std::get_if<E::MissingTrustedPublishingEnvironment>(&variant()))
        return missing_environment_message(*e);
    if (std::holds_alternative<E::MultipleTrustedPublishingProviders>(variant()))
        return "multiple trusted publishing CI environments detected;\nunset either the GitHub Actions OIDC variables "
               "or `GITLAB_OIDC_TOKEN`";
    if (std::holds_alternative<E::InvalidGithubOidcRequestUrl>(variant()))
        return "trusted publishing provider `github` has invalid `ACTIONS_ID_TOKEN_REQUEST_URL`";
    if (const auto* e = std::get_if<E::TrustedPublishingHttp>(&variant()))
        return fmt::format("trusted publishing HTTP request failed during {}", e->context);
    if (const auto* e = std::get_if<E::TrustedPublishingProviderHttpStatus>(&variant()))
        return fmt::format("trusted publishing provider `{}` failed to acquire OIDC token: HTTP status {}", e->provider,
                           e->status);
    if (const auto* e = std::get_if<E::TrustedPublishingExchangeHttpStatus>(&variant()))
        return fmt::format("trusted publishing token exchange at `{}` failed: HTTP status {}: {}", e->url, e->status,
                           e->detail);
    if (const auto* e = std::get_if<E::TrustedPublishingResponseBody>(&variant()))
        return fmt::format("failed to read {}", e->context);
    if (const auto* e = std::get_if<E::MalformedJsonResponse>(&variant()))
        return fmt::format("trusted publishing {} returned malformed response", e->context);
    // std::get throws std::bad_variant_access for an alternative not handled above, so this step
    // fits MissingJsonField alone.
    const auto& missing = std::get<E::MissingJsonField>(variant());
    return fmt::format("trusted publishing {} returned malformed response: missing non-empty `{}` string",
                       missing.context, missing.field);
}

// The pointer leads to something this error holds, so it must not be used after the error is gone.
// Kinds without a nested error, such as a bad HTTP status, give null.
const platform::Error* PublishAuthError::source() const {
    // This cause is held by pointer because it can be a URL parse error or a plain message; the
    // other causes have one fixed type each and are held by value.
    if (const auto* e = std::get_if<InvalidGithubOidcRequestUrl>(&variant())) return e->source.get();
    if (const auto* e = std::get_if<TrustedPublishingHttp>(&variant())) return &e->source;
    if (const auto* e = std::get_if<TrustedPublishingResponseBody>(&variant())) return &e->source;
    if (const auto* e = std::get_if<MalformedJsonResponse>(&variant())) return &e->source;
    return nullptr;
}

} // namespace bundra::operations
