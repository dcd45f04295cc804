#include "platform/git/git_client.hpp"

#include "platform/crypto/base64.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/temp_dir.hpp"
#include "platform/process/subprocess.hpp"
#include "tests/support/http_fixture.hpp"
#include "tests/unit/core_auth/scoped_env.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace platform::git {
namespace {

using bundra::auth::testing::ScopedEnv;
using process::run_process;
using test_support::HttpFixture;

class GitClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A real repository with two commits; only the newest one should arrive.
        const std::string repo = origin();
        ASSERT_TRUE(fs::fs_create_dir(repo).has_value());
        git(repo, {"init", "-q", "-b", "main"});
        ASSERT_TRUE(fs::fs_write(repo + "/.project.json", "{\"name\":\"old\"}").has_value());
        git(repo, {"add", "."});
        git(repo, {"commit", "-q", "-m", "first"});
        ASSERT_TRUE(fs::fs_write(repo + "/.project.json", "{\"name\":\"new\"}").has_value());
        git(repo, {"commit", "-q", "-am", "second"});
    }

    // The identity is passed with `-c` so that commits work on a machine without any git
    // configuration. These options must come before the subcommand, which is why `args` is
    // appended last.
    void git(const std::string& dir, std::vector<std::string> args) {
        std::vector<std::string> argv{"git", "-c", "user.name=t", "-c", "user.email=t@example.invalid"};
        argv.insert(argv.end(), args.begin(), args.end());
        process::ProcessOptions options;
        options.working_dir = dir;
        ASSERT_EQ(run_process(argv, options)->exit_code, 0);
    }
    std::string origin() const { return tmp_.path() + "/origin"; }
    std::string clone_dir() {
        const std::string dir = tmp_.path() + "/clone";
        EXPECT_TRUE(fs::fs_create_dir_all(dir).has_value());
        return dir;
    }

    // Declared in the base fixture, so it exists before the members of derived fixtures that build
    // paths from it, and it is removed after they are gone.
    fs::TempDir tmp_ = fs::TempDir::create().value();
    GitClient client_;
};

TEST_F(GitClientTest, ShallowCloneOfTheRemoteHead) {
    const std::string dir = clone_dir();
    ASSERT_TRUE(client_.init(dir).has_value());
    ASSERT_TRUE(client_.fetch_head_shallow(dir, "file://" + origin()).has_value());
    ASSERT_TRUE(client_.checkout_fetched(dir).has_value());
    EXPECT_EQ(fs::fs_read_to_string(dir + "/.project.json").value(), "{\"name\":\"new\"}");
    EXPECT_TRUE(fs::fs_is_dir(dir + "/.git").value());
    // The origin has two commits, so a count of 1 shows that the history was cut and not just that
    // the newest files arrived.
    const auto count = run_process({"git", "-C", dir, "rev-list", "--count", "HEAD"}).value();
    EXPECT_EQ(count.out, "1\n");
}

TEST_F(GitClientTest, UrlsAreNeverOptionsAndOnlyPlainTransportsRun) {
    const std::string dir = clone_dir();
    ASSERT_TRUE(client_.init(dir).has_value());
    const std::string marker = tmp_.path() + "/pwned";
    // The first text would run `touch` if git took it for an option, and the second if the `ext`
    // transport were allowed; `% ` is that transport's way to write a space within an argument.
    // The third uses an allowed transport and fails only because nothing is there.
    for (const std::string& url : std::vector<std::string>{
             "--upload-pack=touch " + marker, "ext::sh -c touch% " + marker, "file://" + tmp_.path() + "/missing"}) {
        const auto fetched = client_.fetch_head_shallow(dir, url);
        ASSERT_FALSE(fetched.has_value()) << url;
        EXPECT_FALSE(fetched.error().message.empty());
    }
    // The failed fetches alone would not prove this: a command could have run before the error,
    // and the marker would then exist.
    EXPECT_FALSE(fs::fs_is_file(marker).value());
}

// The repository behind Basic authentication over smart HTTP, on a port of its own.
class GitCredentialHelperTest : public GitClientTest {
protected:
    void SetUp() override {
        GitClientTest::SetUp();
        // The base set-up has to come first, as it makes the origin that is cloned here. The
        // server maps `/git/` to `repos`, so `/git/demo.git` finds this bare copy.
        git(tmp_.path(), {"clone", "-q", "--bare", origin(), tmp_.path() + "/repos/demo.git"});
    }
    std::string repository_url() const { return fmt::format("http://127.0.0.1:{}/git/demo.git", server_.port()); }

    const iri::GitUrlCredentials credentials_{"alice", "S3CRET-PW"};
    // Has to stay above `server_`, whose initializer reads it: members are initialized in the
    // order they are declared.
    const std::string basic_ = "Basic " + crypto::base64_encode("alice:S3CRET-PW");
    HttpFixture server_{
        {HttpFixture::Route{.path = "/git/", .authorization = basic_, .git_root = tmp_.path() + "/repos"}}};
    // An empty global configuration keeps the user's own credential helpers and proxy settings out
    // of the result.
    ScopedEnv user_config_{"GIT_CONFIG_GLOBAL", "/dev/null"};
};

TEST_F(GitCredentialHelperTest, TheRepositoryHostGetsItsCredentials) {
    const std::string dir = clone_dir();
    ASSERT_TRUE(client_.init(dir).has_value());
    const auto fetched = client_.fetch_head_shallow(dir, repository_url(), credentials_);
    ASSERT_TRUE(fetched.has_value()) << fetched.error().message;
    ASSERT_TRUE(client_.checkout_fetched(dir).has_value());
    EXPECT_EQ(fs::fs_read_to_string(dir + "/.project.json").value(), "{\"name\":\"new\"}");
    const auto requests = server_.requests();
    ASSERT_FALSE(requests.empty());
    // Only the last request is checked, since git first asks without credentials and sends them
    // once the server demands them.
    EXPECT_EQ(requests.back().header("Authorization"), basic_);
}

// A proxy named by the environment, with a user without a password, answering 407 to all.
class ProxiedGitTest : public GitCredentialHelperTest {
protected:
    // The `.example` domain is reserved and belongs to no real host, so this address is of use
    // only through the proxy.
    static constexpr const char* remote_url = "http://repo.example/git/demo.git";
    // A client sends a proxy the full URL in its request line, so the route's path is the whole
    // address of git's first request and not just the part after the host.
    const HttpFixture proxy_{{HttpFixture::Route{.path = std::string(remote_url) + "/info/refs?service=git-upload-pack",
                                                 .status = 407,
                                                 .headers = {{"Proxy-Authenticate", "Basic realm=\"proxy\""}}}}};
    // Built from the port of `proxy_`, which must therefore be declared first. The variables below
    // hand it to git.
    const std::string proxy_url_ = fmt::format("http://puser@127.0.0.1:{}", proxy_.port());
    ScopedEnv http_proxy_{"http_proxy", proxy_url_};
    ScopedEnv https_proxy_{"https_proxy", proxy_url_};
    // Both spellings are cleared, because an exception list from the surrounding environment could
    // make git go past the proxy and leave the test with nothing to observe.
    ScopedEnv no_proxy_{"no_proxy", std::nullopt};
    ScopedEnv no_proxy_upper_{"NO_PROXY", std::nullopt};
};

// git asks the same helper for the credentials of a proxy whose URL names a user without a
// password, and again when the proxy answers 407: the repository's are not the proxy's.
TEST_F(ProxiedGitTest, AProxyNeverGetsTheRepositoryCredentials) {
    const std::string dir = clone_dir();
    ASSERT_TRUE(client_.init(dir).has_value());
    const auto fetched = client_.fetch_head_shallow(dir, remote_url, credentials_);
    ASSERT_FALSE(fetched.has_value());
    EXPECT_EQ(fetched.error().message.find("S3CRET-PW"), std::string::npos) << fetched.error().message;
    for (const auto& request : proxy_.requests()) {
        const std::string offered = request.header("Proxy-Authorization");
        // Basic credentials travel as base64, so a search of the raw header would miss them. If
        // decoding fails, the header is searched as it came.
        const std::string decoded =
            offered.starts_with("Basic ") ? crypto::base64_decode(offered.substr(6)).value_or(offered) : offered;
        EXPECT_EQ(decoded.find("S3CRET-PW"), std::string::npos) << decoded;
        EXPECT_EQ(decoded.find("alice"), std::string::npos) << decoded;
    }
    // The repository server is up during this test too, but the URL names another host, so nothing
    // may arrive there.
    EXPECT_TRUE(server_.requests().empty());
}

// Credentials for a repository on this machine pass no proxy at all: the fetch goes direct.
TEST_F(ProxiedGitTest, ALoopbackRepositoryIsFetchedDirect) {
    const std::string dir = clone_dir();
    ASSERT_TRUE(client_.init(dir).has_value());
    // The proxy variables are set just as in the test before; only the loopback address in the URL
    // differs.
    const auto fetched = client_.fetch_head_shallow(dir, repository_url(), credentials_);
    ASSERT_TRUE(fetched.has_value()) << fetched.error().message;
    // An untouched proxy alone could also mean that nothing was sent, so the server must have seen
    // requests as well.
    EXPECT_TRUE(proxy_.requests().empty());
    EXPECT_FALSE(server_.requests().empty());
}

} // namespace
} // namespace platform::git
