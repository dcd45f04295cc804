#include "core/project/git_project.hpp"

#include "project_test_support.hpp"

#include "platform/crypto/base64.hpp"
#include "tests/support/http_fixture.hpp"
#include "tests/unit/core_auth/scoped_env.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace bundra::project {
namespace {

using namespace project_test;
using bundra::auth::testing::ScopedEnv;
using test_support::HttpFixture;

constexpr std::string_view kUser = "alice";
constexpr std::string_view kToken = "tok@en:1";
constexpr std::string_view kEncodedToken = "tok%40en%3A1";

// A repository served over smart HTTP behind Basic authentication, with git tracing every
// program it runs (argument vectors only) and a user configuration whose credential helper would
// write what it is given to a file.
class GitCredentialsTest : public ::testing::Test {
protected:
    GitCredentialsTest() {
        const std::string tree = platform::fs::join(work.path(), "repos/demo-tree");
        write_project(tree);
        bare_repository_of(tree, platform::fs::join(work.path(), "repos/demo.git"));
        write_file(work.path(), "gitconfig", fmt::format("[credential]\n\thelper = store --file={}\n", stored));
    }

    std::string url_with(std::string_view userinfo) const {
        return fmt::format("http://{}@127.0.0.1:{}/git/demo.git", userinfo, server.port());
    }
    std::string trace() const { return read_file(trace_path); }

    platform::fs::TempDir work = platform::fs::TempDir::create().value();
    const std::string trace_path = platform::fs::join(work.path(), "trace");
    const std::string stored = platform::fs::join(work.path(), "stored-credentials");
    const std::string basic = "Basic " + platform::crypto::base64_encode(fmt::format("{}:{}", kUser, kToken));
    HttpFixture server{{HttpFixture::Route{
        .path = "/git/", .authorization = basic, .git_root = platform::fs::join(work.path(), "repos")}}};
    ScopedEnv git_trace{"GIT_TRACE", trace_path};
    ScopedEnv user_config{"GIT_CONFIG_GLOBAL", platform::fs::join(work.path(), "gitconfig")};
};

TEST_F(GitCredentialsTest, UrlCredentialsReachTheServerButNoCommandLine) {
    const std::string url = url_with(fmt::format("{}:{}", kUser, kEncodedToken));
    auto project = git_project_new(url).value();
    // A lock records the URL as given: a sync clones it with the same credentials.
    EXPECT_EQ(project.lock_sources({}).value(), (std::vector<Source>{Source{Source::RemoteGit{url}}}));
    auto info = project.read_info();
    ASSERT_TRUE(info.has_value()) << info.error().message();
    EXPECT_EQ((*info)->name, "demo");

    // Refused anonymously, then admitted with the URL's (decoded) credentials.
    const auto requests = server.requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_FALSE(requests[0].has_header("Authorization"));
    EXPECT_EQ(requests[1].path, "/git/demo.git/info/refs?service=git-upload-pack");
    EXPECT_EQ(requests[1].header("Authorization"), basic);

    // The trace holds the argument vectors of git and of every program it ran (the transport
    // helper receives the URL too): neither the token nor the user is among them.
    const std::string traced = trace();
    EXPECT_NE(traced.find("remote-http"), std::string::npos) << traced;
    for (const std::string_view secret : {kToken, kEncodedToken, kUser})
        EXPECT_EQ(traced.find(secret), std::string::npos) << secret << " in\n" << traced;
    // The user's credential helper was never asked to store them.
    EXPECT_FALSE(platform::fs::fs_is_file(stored).value());
}

TEST_F(GitCredentialsTest, RefusedOrUnusableCredentialsFailWithoutShowingThem) {
    struct Case {
        std::string userinfo;
        std::string error_part;
        std::size_t requests;
    };
    const Case cases[] = {
        // git asks the helper once, then gives up.
        {fmt::format("{}:wrong-{}", kUser, kEncodedToken), "Authentication failed", 2},
        // A line break would end git's line-based credential input early.
        {fmt::format("{}:a%0Apassword={}", kUser, kEncodedToken), "contains a control character", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.userinfo);
        const std::size_t before = server.requests().size();
        auto info = git_project_new(url_with(c.userinfo)).value().read_info();
        ASSERT_FALSE(info.has_value());
        const std::string message = info.error().message();
        EXPECT_TRUE(message.starts_with(fmt::format("git fetch from `{}` failed: ", url_with("<redacted>")))) << message;
        EXPECT_NE(message.find(c.error_part), std::string::npos) << message;
        EXPECT_EQ(message.find(kEncodedToken), std::string::npos) << message;
        EXPECT_EQ(server.requests().size() - before, c.requests);
    }
    EXPECT_EQ(trace().find(kEncodedToken), std::string::npos);
}

// A server that redirects the repository to another origin (here another port) must not lead git
// to that origin: git's credential input would answer its request for credentials there too.
TEST_F(GitCredentialsTest, CredentialsFollowNoRedirectToAnotherOrigin) {
    const std::string refs = "/git/demo.git/info/refs?service=git-upload-pack";
    const HttpFixture other{{HttpFixture::Route{
        .path = "/git/", .authorization = basic, .git_root = platform::fs::join(work.path(), "repos")}}};
    const HttpFixture redirecting{
        {HttpFixture::Route{.path = refs,
                            .status = 302,
                            .headers = {{"Location", fmt::format("http://127.0.0.1:{}{}", other.port(), refs)}}}}};

    const std::string url =
        fmt::format("http://{}:{}@127.0.0.1:{}/git/demo.git", kUser, kEncodedToken, redirecting.port());
    auto info = git_project_new(url).value().read_info();
    EXPECT_FALSE(info.has_value());
    EXPECT_EQ(redirecting.request_paths(), std::vector<std::string>{refs});
    for (const auto& request : other.requests())
        EXPECT_FALSE(request.has_header("Authorization")) << request.path;
}

// Over plain HTTP to a host other than this machine anyone on the way could read the credentials:
// git gets none. The request goes through a loopback proxy, which asks for them.
TEST_F(GitCredentialsTest, PlainHttpToAnotherHostCarriesNoCredentials) {
    const std::string target = "http://git.example/git/demo.git";
    HttpFixture proxy{{HttpFixture::Route{.path = target + "/info/refs?service=git-upload-pack",
                                          .status = 401,
                                          .headers = {{"WWW-Authenticate", "Basic realm=\"git\""}}}}};
    ScopedEnv http_proxy{"http_proxy", fmt::format("http://127.0.0.1:{}", proxy.port())};
    ScopedEnv no_proxy{"no_proxy", std::nullopt};
    ScopedEnv no_proxy_upper{"NO_PROXY", std::nullopt};

    const std::string url = fmt::format("http://{}:{}@git.example/git/demo.git", kUser, kEncodedToken);
    auto info = git_project_new(url).value().read_info();
    ASSERT_FALSE(info.has_value());
    EXPECT_EQ(info.error().message().find(kEncodedToken), std::string::npos) << info.error().message();
    const auto requests = proxy.requests();
    ASSERT_FALSE(requests.empty());
    for (const auto& request : requests)
        EXPECT_FALSE(request.has_header("Authorization")) << request.path;
    EXPECT_FALSE(platform::fs::fs_is_file(stored).value());
}

} // namespace
} // namespace bundra::project
