#include "core/operations/auth/api_root_check.hpp"
#include "core/operations/auth/error_response.hpp"
#include "core/operations/auth/trusted_publishing_provider.hpp"

#include <gtest/gtest.h>

namespace bundra::operations {
namespace {

TEST(ValidateApiUrl, FirstFailingCheckGivesTheReason) {
    const std::pair<std::string, std::string> cases[] = {
        {"https://api.host/", ""},
        {"ftp://api.host/", "URL scheme must be http or https"},
        {"https://user@api.host/", "URL must not include username or password"},
        {"https://user@api.host/?x", "URL must not include username or password"},
        {"https://api.host/?", "URL must not include a query component"},
        {"https://api.host/#", "URL must not include a fragment component"},
    };
    for (const auto& [text, reason] : cases) {
        auto checked = validate_api_url(platform::url::Url::parse(text).value());
        if (reason.empty()) {
            EXPECT_TRUE(checked.has_value()) << text;
            continue;
        }
        ASSERT_FALSE(checked.has_value()) << text;
        const auto& invalid = std::get<PublishAuthError::InvalidApiRoot>(checked.error().variant());
        EXPECT_EQ(invalid.reason, reason) << text;
    }
}

TEST(ValidateApiUrl, MessageNeverShowsAPassword) {
    auto checked = validate_api_url(platform::url::Url::parse("https://me:hunter2@api.host/").value());
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error().message(), "invalid api_root URL `https://<redacted>@api.host/` for publish: URL must "
                                         "not include username or password");
}

struct DetectionCase {
    std::string name;
    CiOidcEnvironment environment;
    std::string auto_outcome;   // provider name, "none", or the error message
    std::string always_outcome; // provider name or the error message
};

std::string outcome(const std::expected<std::optional<TrustedPublishingProvider>, PublishAuthError>& detected) {
    if (!detected) return detected.error().message();
    if (!*detected) return "none";
    return std::holds_alternative<GithubProvider>(**detected) ? "github" : "gitlab";
}

std::string outcome(const std::expected<TrustedPublishingProvider, PublishAuthError>& required) {
    if (!required) return required.error().message();
    return std::holds_alternative<GithubProvider>(*required) ? "github" : "gitlab";
}

TEST(TrustedPublishingProvider, DetectionByMode) {
    const std::string multiple = "multiple trusted publishing CI environments detected;\nunset either the GitHub "
                                 "Actions OIDC variables or `GITLAB_OIDC_TOKEN`";
    const std::string unavailable = "trusted publishing requires a supported CI environment;\nconfigure GitHub Actions "
                                    "OIDC or GitLab CI `GITLAB_OIDC_TOKEN`, or use `--trusted-publishing never`";
    const DetectionCase cases[] = {
        {"nothing", {}, "none", unavailable},
        {"github", {"rt", "https://gh/", std::nullopt}, "github", "github"},
        {"gitlab", {std::nullopt, std::nullopt, "jwt"}, "gitlab", "gitlab"},
        {"both", {"rt", "https://gh/", "jwt"}, multiple, multiple},
        {"half github and gitlab", {"rt", std::nullopt, "jwt"}, "gitlab", "gitlab"},
        {"token only",
         {"rt", std::nullopt, std::nullopt},
         "none",
         "trusted publishing provider `github` requires environment variable\n`ACTIONS_ID_TOKEN_REQUEST_URL`"},
        {"url only",
         {std::nullopt, "https://gh/", std::nullopt},
         "none",
         "trusted publishing provider `github` requires environment variable\n`ACTIONS_ID_TOKEN_REQUEST_TOKEN`"},
    };
    for (const DetectionCase& c : cases) {
        EXPECT_EQ(outcome(detect_trusted_publishing_provider(c.environment)), c.auto_outcome) << c.name;
        EXPECT_EQ(outcome(require_trusted_publishing_provider(c.environment)), c.always_outcome) << c.name;
    }
}

TEST(TrustedPublishingProvider, EmptyVariablesCountAsUnset) {
    ::setenv("GITLAB_OIDC_TOKEN", "", 1);
    ::setenv("ACTIONS_ID_TOKEN_REQUEST_TOKEN", "rt", 1);
    ::unsetenv("ACTIONS_ID_TOKEN_REQUEST_URL");
    const CiOidcEnvironment environment = read_ci_oidc_environment();
    ::unsetenv("GITLAB_OIDC_TOKEN");
    ::unsetenv("ACTIONS_ID_TOKEN_REQUEST_TOKEN");
    EXPECT_EQ(environment.gitlab_oidc_token, std::nullopt);
    EXPECT_EQ(environment.actions_request_token, "rt");
    EXPECT_EQ(environment.actions_request_url, std::nullopt);
}

TEST(ErrorMessageFromResponseBody, PrefersTheErrorTextThenTheTrimmedBody) {
    const std::pair<std::string, std::string> cases[] = {
        {"  {\"error\": \"version exists\", \"code\": 7}\n", "version exists"},
        {"{\"error\": \"\"}", ""},
        {"{\"error\": \"x\"} trailing", "{\"error\": \"x\"} trailing"},
        {"{\"error\": 5}", "{\"error\": 5}"},
        {" \t\n\u3000", "no error details provided"},
        {"", "no error details provided"},
        {"\u00a0plain failure\u2003", "plain failure"},
        {"bad \xff byte", "bad \xef\xbf\xbd byte"},
    };
    for (const auto& [body, message] : cases)
        EXPECT_EQ(error_message_from_response_body(body), message) << body;
}

} // namespace
} // namespace bundra::operations
