#include "core/operations/auth/trusted_publishing_token.hpp"

#include "platform/log/capture_logger.hpp"
#include "tests/support/http_fixture.hpp"

#include <gtest/gtest.h>

namespace bundra::operations {
namespace {

using test_support::HttpFixture;

struct Exchange {
    std::expected<std::string, PublishAuthError> token;
    std::vector<HttpFixture::LoggedRequest> requests;
    std::vector<std::string> log;
};

Exchange exchange(const std::vector<HttpFixture::Route>& routes, const TrustedPublishingProvider& provider,
                  const std::string& api_root = "/api/") {
    auto logger = std::make_shared<platform::log::CaptureLogger>();
    platform::log::ScopedLoggerForTesting scope(logger, platform::log::LevelFilter::Trace);
    HttpFixture server(routes);
    TrustedPublishingProvider resolved = provider;
    if (auto* github = std::get_if<GithubProvider>(&resolved); github && github->request_url.starts_with("/"))
        github->request_url = server.url(github->request_url);
    const std::string root = api_root.starts_with("/") ? server.url(api_root) : api_root;
    const auto client = platform::http::build_http_client().value();
    auto token = trusted_publishing_token(resolved, platform::url::Url::parse(root).value(), client);
    return {std::move(token), server.requests(), logger->messages()};
}

HttpFixture::Route exchange_route(int status, std::string body) {
    return {.path = "/api/v1/oidc/token", .method = "POST", .status = status, .body = std::move(body)};
}

TEST(TrustedPublishingToken, GithubIdentityTokenIsExchangedForAPublishToken) {
    const auto result = exchange({{.path = "/oidc?run=1&audience=bundra",
                                   .body = R"({"value": "gh-identity-jwt"})",
                                   .authorization = "bearer gh-request-token"},
                                  exchange_route(200, R"({"token": "publish-token-1"})")},
                                 GithubProvider{"gh-request-token", "/oidc?run=1"});
    ASSERT_TRUE(result.token.has_value()) << platform::format_error_chain(result.token.error());
    EXPECT_EQ(*result.token, "publish-token-1");
    ASSERT_EQ(result.requests.size(), 2u);
    EXPECT_EQ(result.requests[1].path, "/api/v1/oidc/token");
    EXPECT_EQ(result.requests[1].header("Content-Type"), "application/json");
    EXPECT_EQ(result.requests[1].body, R"({"token":"gh-identity-jwt"})");
    for (const std::string& record : result.log) {
        EXPECT_EQ(record.find("gh-request-token"), std::string::npos) << record;
        EXPECT_EQ(record.find("gh-identity-jwt"), std::string::npos) << record;
        EXPECT_EQ(record.find("publish-token-1"), std::string::npos) << record;
    }
}

TEST(TrustedPublishingToken, GitlabTokenGoesStraightToTheExchange) {
    const auto result =
        exchange({exchange_route(201, R"({"token": "publish-token-2", "expires": 900})")}, GitlabProvider{"gl-jwt"});
    ASSERT_TRUE(result.token.has_value()) << result.token.error().message();
    EXPECT_EQ(*result.token, "publish-token-2");
    ASSERT_EQ(result.requests.size(), 1u);
    EXPECT_EQ(result.requests[0].body, R"({"token":"gl-jwt"})");
}

TEST(TrustedPublishingToken, FailedStepsAreReportedWithTheirContext) {
    struct Case {
        std::string name;
        std::vector<HttpFixture::Route> routes;
        TrustedPublishingProvider provider;
        std::string message;
    };
    const GithubProvider github{"rt", "/oidc"};
    const Case cases[] = {
        {"provider refuses",
         {{.path = "/oidc?audience=bundra", .status = 500}},
         github,
         "trusted publishing provider `github` failed to acquire OIDC token: HTTP status 500"},
        {"provider answers no value",
         {{.path = "/oidc?audience=bundra", .body = R"({"value": 3})"}},
         github,
         "trusted publishing GitHub OIDC token response returned malformed response: missing non-empty `value` "
         "string"},
        {"exchange refuses",
         {exchange_route(403, R"( {"error": "no trust for this repository"} )")},
         GitlabProvider{"jwt"},
         "trusted publishing token exchange at `http://127.0.0.1:{root}/api/v1/oidc/token` failed: HTTP status 403: "
         "no trust for this repository"},
        {"exchange gives an empty token",
         {exchange_route(200, R"({"token": ""})")},
         GitlabProvider{"jwt"},
         "trusted publishing Bundra trusted publishing token exchange response returned malformed response: missing "
         "non-empty `token` string"},
        {"exchange answers text",
         {exchange_route(200, "welcome")},
         GitlabProvider{"jwt"},
         "trusted publishing Bundra trusted publishing token exchange response returned malformed response"},
    };
    for (const Case& c : cases) {
        const auto result = exchange(c.routes, c.provider);
        ASSERT_FALSE(result.token.has_value()) << c.name;
        const std::string message = result.token.error().message();
        // "{root}" stands for the server's port, which changes from run to run.
        const std::size_t root = c.message.find("{root}");
        if (root == std::string::npos) {
            EXPECT_EQ(message, c.message) << c.name;
        } else {
            EXPECT_TRUE(message.starts_with(c.message.substr(0, root))) << message;
            EXPECT_TRUE(message.ends_with(c.message.substr(root + 6))) << message;
        }
    }
}

// A request token that would break the header apart is refused before anything is sent.
TEST(TrustedPublishingToken, ARequestTokenWithALineBreakIsNeverSent) {
    const auto result = exchange({{.path = "/oidc?audience=bundra", .body = R"({"value": "id"})"}},
                                 GithubProvider{"rt\r\nX-Injected: 1", "/oidc"});
    ASSERT_FALSE(result.token.has_value());
    EXPECT_NE(platform::format_error_chain(result.token.error()).find("invalid header value"), std::string::npos)
        << platform::format_error_chain(result.token.error());
    EXPECT_TRUE(result.requests.empty());
}

TEST(TrustedPublishingToken, TokensNeverTravelInTheClearToAnotherHost) {
    const auto to_api = exchange({}, GitlabProvider{"gl-jwt"}, "http://index.example.invalid/api/");
    ASSERT_FALSE(to_api.token.has_value());
    EXPECT_EQ(to_api.token.error().message(),
              "trusted publishing HTTP request failed during Bundra trusted publishing token exchange");
    EXPECT_NE(platform::format_error_chain(to_api.token.error()).find("over plain HTTP"), std::string::npos);

    const auto to_provider = exchange({}, GithubProvider{"rt", "http://actions.example.invalid/oidc"});
    ASSERT_FALSE(to_provider.token.has_value());
    EXPECT_EQ(to_provider.token.error().message(),
              "trusted publishing provider `github` has invalid `ACTIONS_ID_TOKEN_REQUEST_URL`");
    EXPECT_TRUE(to_api.requests.empty());
    EXPECT_TRUE(to_provider.requests.empty());
}

} // namespace
} // namespace bundra::operations
