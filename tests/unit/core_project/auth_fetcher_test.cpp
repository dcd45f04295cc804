#include "core/project/auth_fetcher.hpp"
#include "core/project/client_fetcher.hpp"
#include "core/project/remote_kpar_project.hpp"
#include "core/project/remote_src_project.hpp"

#include "served_kpar_fixture.hpp"

#include "core/auth/credential_keyring.hpp"
#include "platform/keyring/default_backend.hpp"
#include "platform/keyring/memory_backend.hpp"
#include "tests/support/http_fixture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>

namespace bundra::project {
namespace {

using namespace project_test;
using Route = test_support::HttpFixture::Route;

constexpr std::string_view basic_user_pw = "Basic dXNlcjpwdw=="; // "user:pw"
constexpr std::string_view login_page = "<html><body>401: log in first</body></html>";

// The file for whoever sends `authorization`, a 401 error page for everyone else.
std::vector<Route> guarded(const std::string& path, std::string_view body, std::string_view authorization) {
    return {Route{.path = path, .body = std::string(body), .authorization = std::string(authorization)},
            Route{.path = path, .status = 401, .body = std::string(login_page)}};
}

class AuthFetcherTest : public ServedKparTest {
protected:
    std::shared_ptr<platform::keyring::MemoryBackend> keyring = std::make_shared<platform::keyring::MemoryBackend>();
    platform::keyring::ScopedBackendForTesting scoped_keyring{keyring};
    platform::fs::TempDir store_dir = platform::fs::TempDir::create().value();

    std::shared_ptr<const RemoteFetcher> fetcher(auth::GlobCredentialList globs) const {
        auto store = std::make_shared<const auth::CredentialStore>(
            auth::CredentialStore{store_dir.path() + "/credentials.lock"});
        auto policy = std::make_shared<const auth::AuthPolicy>(auth::build_url_glob_set(std::move(globs)).value(),
                                                               std::move(store));
        return std::make_shared<AuthFetcher>(std::move(policy), platform::http::build_http_client().value());
    }

    // One stored bearer credential for the URLs that `glob` matches.
    void store_bearer(const std::string& glob, std::string_view token) {
        const std::string blob = fmt::format(
            R"({{"version":1,"credentials":[{{"key":"k","globs":["{}"],"scheme":"bearer","secret":"{}"}}]}})", glob,
            token);
        ASSERT_TRUE(auth::credential_keyring_set(blob).has_value());
    }
};

TEST_F(AuthFetcherTest, RemoteSourceTreeBehindAUrlGlobBasicCredential) {
    std::vector<Route> routes;
    for (const auto& [path, body] : {std::pair{"/p/.project.json", info_json}, std::pair{"/p/.meta.json", meta_json},
                                     std::pair{"/p/src/a.sysml", source_text}})
        for (auto& route : guarded(path, body, basic_user_pw))
            routes.push_back(std::move(route));
    routes.push_back(Route{.path = "/q/.project.json", .method = "HEAD"});
    routes.push_back(Route{.path = "/q/.meta.json", .method = "HEAD"});
    test_support::HttpFixture server(std::move(routes));
    auth::GlobCredentialList globs;
    auth::auth_policy_push_basic(globs, fmt::format("http://127.0.0.1:{}/**", server.port()), "user", "pw");
    const auto remote = fetcher(std::move(globs));
    RemoteSrcProject project(platform::url::Url::parse(server.url("/p/")).value(), remote);

    auto files = project.read_project();
    ASSERT_TRUE(files.has_value()) << files.error().message();
    EXPECT_EQ(files->first->name, "demo");
    EXPECT_TRUE(files->second.has_value());
    auto source = project.read_source("src/a.sysml");
    ASSERT_TRUE(source.has_value()) << source.error().message();
    std::array<char, 256> buffer;
    const std::size_t read = source->read(buffer).value();
    EXPECT_EQ(std::string_view(buffer.data(), read), source_text); // the refused attempt's page left nothing
    EXPECT_FALSE(project.probe_invalid());

    // Each read, the probe too, asks each of its files twice: refused without the credential, then
    // with it (the two files of a read in flight together, so their requests may interleave).
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 10u);
    std::map<std::string, std::vector<std::string>> sent;
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "GET") << request.path;
        sent[request.path].push_back(request.header("Authorization"));
    }
    const std::vector<std::string> refused_then_sent{"", std::string(basic_user_pw)};
    EXPECT_EQ(sent["/p/src/a.sysml"], refused_then_sent);
    for (const char* file : {"/p/.project.json", "/p/.meta.json"}) {
        const std::vector<std::string> twice{"", std::string(basic_user_pw), "", std::string(basic_user_pw)};
        EXPECT_EQ(sent[file], twice) << file;
    }
    EXPECT_EQ(requests.back().header("Accept"), "application/vnd.github.raw, application/json, text/plain");

    // A server that lacks the files is no project, though it serves HEAD; the probe asks with GET.
    const std::size_t before = requests.size();
    EXPECT_TRUE(RemoteSrcProject(platform::url::Url::parse(server.url("/q/")).value(), remote).probe_invalid());
    EXPECT_TRUE(RemoteSrcProject(platform::url::Url::parse(server.url("/none/")).value(), remote).probe_invalid());
    const auto probes = server.requests();
    ASSERT_GT(probes.size(), before);
    for (std::size_t i = before; i < probes.size(); ++i)
        EXPECT_EQ(probes[i].method, "GET") << probes[i].path;
}

TEST_F(AuthFetcherTest, RemoteArchiveBehindAStoredBearerCredential) {
    const std::string served = platform::fs::join(work.path(), "served");
    write_file(served, "p/project.kpar", kpar_bytes);
    test_support::HttpFixture server({test_support::HttpFixture::files_route(served, "Bearer tok-1")});
    store_bearer(server.url("/**"), "tok-1");
    const auto remote = fetcher({});
    const std::string url = server.url("/p/project.kpar");

    auto checked = remote_kpar_project_from_url(url, remote, ExpectedArchive{kpar_bytes.size(), kpar_digest}).value();
    auto source = checked.read_source("src/a.sysml");
    ASSERT_TRUE(source.has_value()) << source.error().message();
    EXPECT_EQ(source->read_to_end().value(), source_text);
    EXPECT_EQ(checked.stored_checksum_hex().value(), StoredChecksum::kpar(kpar_digest));
    EXPECT_EQ(server.requests().size(), 2u); // refused anonymously, then accepted with the token

    // Without an expectation the computed size and digest show that no byte of the 401 page
    // reached the archive file.
    auto learned = remote_kpar_project_from_url(url, remote, std::nullopt).value();
    EXPECT_EQ(learned.lock_sources({}).value(),
              (std::vector<Source>{Source{Source::RemoteKpar{url, kpar_bytes.size(), kpar_digest}}}));
}

TEST_F(AuthFetcherTest, AnErrorPageLargerThanTheArchiveFailsOnItsStatus) {
    test_support::HttpFixture server(
        {Route{.path = "/p/gone.kpar", .status = 404, .body = "<html>gone</html>", .body_size = 1 << 16}});
    const std::string url = server.url("/p/gone.kpar");
    auth::GlobCredentialList globs;
    auth::auth_policy_push_basic(globs, url, "user", "pw");
    const std::size_t baseline = tmp.leftovers();
    const std::shared_ptr<const RemoteFetcher> plain =
        std::make_shared<ClientFetcher>(platform::http::build_http_client().value());
    for (const auto& remote : {fetcher(std::move(globs)), plain}) {
        auto project = remote_kpar_project_from_url(url, remote, ExpectedArchive{kpar_bytes.size(), kpar_digest});
        auto info = project.value().read_info();
        ASSERT_FALSE(info.has_value());
        EXPECT_TRUE(std::holds_alternative<KparDownloadError::BadHttpStatus>(info.error().variant()));
        EXPECT_EQ(info.error().message(), fmt::format("HTTP request to `{}` returned status 404 Not Found", url));
        EXPECT_EQ(tmp.leftovers(), baseline);
    }
    EXPECT_EQ(server.requests().size(), 3u); // anonymous and with the credential, then the plain client
}

// A URL asked ahead is parsed once for all its later calls and forgotten when it is sent or
// dropped; what goes out is what its text gives: each path once, answered to its send, the user
// information of a URL with it. URLs asked ahead and never sent are not kept without bound.
TEST_F(AuthFetcherTest, UrlsAskedAheadAreParsedOnceForTheirSend) {
    test_support::HttpFixture server({Route{.path = "/a.json", .body = "A"}, Route{.path = "/b.json", .body = "B"},
                                      Route{.path = "/u.json", .body = "U"}});
    auto policy = std::make_shared<const auth::AuthPolicy>(auth::build_url_glob_set({}).value(), nullptr);
    const AuthFetcher fetcher(policy, platform::http::build_http_client().value());
    const std::string with_user = fmt::format("http://user:pw@127.0.0.1:{}/u.json", server.port());
    const std::string_view accept = project_file_accept;

    ASSERT_TRUE(fetcher.starts_ahead(server.url("/a.json"), accept));
    ASSERT_TRUE(fetcher.prefetch(server.url("/a.json"), accept));
    ASSERT_TRUE(fetcher.prefetch(server.url("/a.json"), accept)); // asked again: already running
    ASSERT_TRUE(fetcher.prefetch(server.url("/b.json"), accept));
    ASSERT_TRUE(fetcher.prefetch(server.url("/gone.json"), accept));
    EXPECT_TRUE(fetcher.prefetch(with_user, accept));
    EXPECT_EQ(fetcher.checked_urls_kept(), 4u);
    fetcher.abandon_prefetch(server.url("/gone.json"));
    EXPECT_EQ(fetcher.checked_urls_kept(), 3u);

    for (const auto& [url, body] : {std::pair{server.url("/b.json"), "B"}, std::pair{server.url("/a.json"), "A"},
                                    std::pair{with_user, "U"}}) {
        auto answer = fetcher.get(url, accept);
        ASSERT_TRUE(answer.has_value()) << answer.error().message();
        EXPECT_EQ(answer->body, body);
    }
    EXPECT_EQ(fetcher.checked_urls_kept(), 0u);
    std::vector<std::string> asked;
    for (const auto& request : server.requests())
        if (request.path != "/gone.json") asked.push_back(request.path + " " + request.header("Authorization"));
    std::ranges::sort(asked);
    EXPECT_EQ(asked, (std::vector<std::string>{"/a.json ", "/b.json ", "/u.json Basic dXNlcjpwdw=="}));

    // A client that starts nothing ahead still checks each URL asked ahead, and keeps a bounded few.
    platform::http::ClientSettings serial;
    serial.user_agent = "bundra/test";
    serial.max_requests_ahead = 0;
    const AuthFetcher idle(policy, platform::http::Client::build(serial).value());
    for (int i = 0; i < 5000; ++i)
        ASSERT_TRUE(idle.prefetch(fmt::format("http://127.0.0.1:1/p{}.json", i), accept));
    EXPECT_GT(idle.checked_urls_kept(), 0u);
    EXPECT_LE(idle.checked_urls_kept(), 4096u);
}

} // namespace
} // namespace bundra::project
