#include "core/project/client_fetcher.hpp"

#include "platform/log/capture_logger.hpp"
#include "platform/log/logger.hpp"
#include "tests/support/http_fixture.hpp"
#include "tests/unit/core_auth/scoped_env.hpp"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace bundra::project {
namespace {

using bundra::auth::testing::ScopedEnv;

// A usage URL's password would travel as Basic authentication in the clear; over plain HTTP to
// another host it is dropped with a warning. The loopback fixture acts as the HTTP proxy, so
// it sees exactly what would reach the remote host.
TEST(UsageUrlUserinfo, NeverSentOverPlainHttpToAnotherHost) {
    test_support::HttpFixture proxy(
        std::vector<test_support::HttpFixture::Route>{{.path = "http://remote.example/p/.project.json", .body = "{}"}});
    const std::string proxy_url = proxy.url("");
    ScopedEnv http_proxy("http_proxy", proxy_url.c_str());
    ScopedEnv no_proxy("no_proxy", std::nullopt);
    ScopedEnv upper_no_proxy("NO_PROXY", std::nullopt);
    auto logger = std::make_shared<platform::log::CaptureLogger>();
    platform::log::ScopedLoggerForTesting scope(logger, platform::log::LevelFilter::Trace);

    ClientFetcher fetcher(platform::http::build_http_client().value());
    const auto response = fetcher.get("http://user:s3cret@remote.example/p/.project.json", "application/json");
    ASSERT_TRUE(response.has_value()) << response.error().message();
    EXPECT_EQ(response->status, 200);
    const auto log = proxy.requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].path, "http://remote.example/p/.project.json");
    EXPECT_FALSE(log[0].has_header("Authorization"));
    const auto messages = logger->messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "not sending the user information of `http://<redacted>@remote.example/p/.project.json` over "
                        "plain HTTP"),
              messages.end());

    // Loopback and HTTPS keep it: nobody else reads the request.
    test_support::HttpFixture local(std::vector<test_support::HttpFixture::Route>{{.path = "/x", .body = "{}"}});
    ScopedEnv loopback_direct("no_proxy", "127.0.0.1");
    const std::string with_user = "http://user:s3cret@127.0.0.1:" + std::to_string(local.port()) + "/x";
    ASSERT_EQ(fetcher.get(with_user, "application/json")->status, 200);
    EXPECT_EQ(local.requests().at(0).header("Authorization"), "Basic dXNlcjpzM2NyZXQ=");
}

} // namespace
} // namespace bundra::project
