#include "core/auth/credential_keyring.hpp"
#include "core/project/auth_fetcher.hpp"
#include "core/project/client_fetcher.hpp"
#include "core/project/remote_src_project.hpp"
#include "core/project/sourced_project.hpp"

#include "project_test_support.hpp"

#include "core/model/project_checksum.hpp"
#include "platform/interrupt/interrupt_flag.hpp"
#include "platform/keyring/default_backend.hpp"
#include "platform/keyring/memory_backend.hpp"
#include "tests/support/http_fixture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <thread>

// A remote tree's requests that the reads send together: a server that answers late sees them
// at once, and sees no more of them than one at a time would send.
namespace bundra::project {
namespace {

using namespace project_test;
using namespace std::chrono_literals;
using Route = test_support::HttpFixture::Route;

// Late enough that requests sent together reach the server before the first is answered.
constexpr double kAnswerDelay = 0.3;
// Far past any test: only Ctrl-C ends the wait.
constexpr double kHang = 120;

constexpr std::string_view tree_sources[] = {"src/a.sysml", "src/b.sysml", "src/c.sysml", "src/d.sysml"};

// Four sources whose checksums are not SHA256, so a checksum reads every one.
std::string tree_meta() {
    std::string checksums;
    for (std::string_view path : tree_sources)
        checksums += fmt::format(R"({}"{}":{{"value":"x","algorithm":"MD5"}})", checksums.empty() ? "" : ",", path);
    return fmt::format(R"({{"index":{{}},"created":"2024-01-01T00:00:00Z","checksum":{{{}}}}})", checksums);
}

std::string source_of(std::string_view path) { return fmt::format("package {};\n", path.substr(4, 1)); }

// The tree below /p/, every file answered late; `change` alters the routes it picks.
std::vector<Route> tree_routes(const std::function<void(Route&)>& change = {}) {
    std::vector<Route> routes{
        {.path = "/p/.project.json", .body = std::string(info_json), .delay_seconds = kAnswerDelay},
        {.path = "/p/.meta.json", .body = tree_meta(), .delay_seconds = kAnswerDelay},
    };
    for (std::string_view path : tree_sources)
        routes.push_back({.path = fmt::format("/p/{}", path), .body = source_of(path), .delay_seconds = kAnswerDelay});
    if (change)
        for (Route& route : routes)
            change(route);
    return routes;
}

std::function<void(Route&)> on(std::string path, std::function<void(Route&)> change) {
    return [path = std::move(path), change = std::move(change)](Route& route) {
        if (route.path == path) change(route);
    };
}

// The tree's canonical checksum, as a directory holding the same files gives it.
std::string tree_checksum() {
    platform::fs::TempDir dir = platform::fs::TempDir::create().value();
    write_file(dir.path(), ".project.json", info_json);
    write_file(dir.path(), ".meta.json", tree_meta());
    for (std::string_view path : tree_sources)
        write_file(dir.path(), std::string(path), source_of(path));
    return model::local_src_checksum_hex(model::LocalSrcProject{dir.path()}).value().value();
}

// Every project has a client of its own, so no connection or answer passes between reads.
RemoteSrcProject tree_at(const test_support::HttpFixture& server) {
    return RemoteSrcProject(platform::url::Url::parse(server.url("/p/")).value(),
                            std::make_shared<ClientFetcher>(platform::http::build_http_client().value()));
}

// What a read answered, as text: its failure's message, or what it found.
using Read = std::function<std::string(const RemoteSrcProject&)>;

template <class T, class E, class Found>
std::string text_of(const std::expected<T, E>& result, Found found) {
    return result ? found(*result) : result.error().message();
}

std::string probe(const RemoteSrcProject& project) {
    return project.probe_invalid() ? "not a project" : "may be a project";
}
std::string both_files(const RemoteSrcProject& project) {
    return text_of(project.read_project(), [](const model::ProjectFiles& files) {
        return fmt::format("{} / {}", files.first ? files.first->name : "<none>",
                           files.second ? "meta" : "<none>");
    });
}
std::string stored_checksum(const RemoteSrcProject& project) {
    return text_of(project.stored_checksum_hex(),
                                                  [](const auto& checksum) { return checksum->hex; });
}
std::string lock_checksum(const RemoteSrcProject& project) {
    return text_of(project.lock_sources({}), [](const std::vector<Source>& sources) {
        return std::get<Source::RemoteSrc>(sources.at(0).variant).checksum;
    });
}
// The sync's comparison: the stored checksum of the project opened from the lockfile's source.
std::string sourced_checksum(const RemoteSrcProject& project) {
    const SourcedProject sourced(SourcedProject::RemoteSrc{BlockingProjectReader(project, make_runtime())});
    return text_of(sourced.stored_checksum_hex(),
                                                  [](const auto& checksum) { return checksum->hex; });
}

TEST(RemoteSrcTogether, EachReadHasItsRequestsInFlightTogetherAndSendsNoMore) {
    struct Case {
        const char* read;
        Read run;
        std::string answer;
        std::size_t requests;
        int most_in_flight; // the two project files, or the four sources (the records are read in turn)
    };
    const std::string checksum = tree_checksum();
    const Case cases[] = {
        {"probe", probe, "may be a project", 2, 2},
        {"both project files", both_files, "demo / meta", 2, 2},
        {"stored checksum", stored_checksum, checksum, 6, 4},
        {"lock sources", lock_checksum, checksum, 6, 4},
        {"sourced project's stored checksum", sourced_checksum, checksum, 6, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read);
        test_support::HttpFixture server(tree_routes());
        EXPECT_EQ(c.run(tree_at(server)), c.answer);
        EXPECT_EQ(server.requests().size(), c.requests);
        EXPECT_EQ(server.most_in_flight(), c.most_in_flight);
    }
}

// Requests in flight together end as one at a time would: the same answer, the same failure.
TEST(RemoteSrcTogether, FailuresAreThoseOfOneRequestAtATime) {
    const auto reset = [](Route& route) { route.reset_after_body = true; };
    const auto refused = [](Route& route) { route.status = 404; };
    struct Case {
        const char* name;
        std::function<void(Route&)> change;
        Read run;
        // The answer, from the reads of one request each on a server of the same routes.
        Read alone;
    };
    const std::string checksum = tree_checksum();
    const Case cases[] = {
        {"one half answers, the other is reset", on("/p/.meta.json", reset), both_files,
         [](const RemoteSrcProject& p) { return p.read_meta().error().message(); }},
        {"the probe of a half reset", on("/p/.meta.json", reset), probe,
         [](const RemoteSrcProject&) { return std::string("not a project"); }},
        {"both halves reset: `.project.json`'s failure",
         [&](Route& route) {
             if (route.path.ends_with(".json")) reset(route);
         },
         both_files, [](const RemoteSrcProject& p) { return p.read_info().error().message(); }},
        {"a slow source among four", on("/p/src/b.sysml", [](Route& route) { route.delay_seconds = 1.5; }),
         stored_checksum, [&](const RemoteSrcProject&) { return checksum; }},
        {"the first failure in map order, though a later one comes first",
         [&](Route& route) {
             if (route.path == "/p/src/b.sysml" || route.path == "/p/src/d.sysml") refused(route);
             if (route.path == "/p/src/b.sysml") route.delay_seconds = 1.5;
         },
         lock_checksum, [](const RemoteSrcProject& p) { return p.read_source("src/b.sysml").error().message(); }},
        {"a source reset among four", on("/p/src/c.sysml", reset), stored_checksum,
         [](const RemoteSrcProject& p) { return p.read_source("src/c.sysml").error().message(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::HttpFixture server(tree_routes(c.change));
        EXPECT_EQ(c.run(tree_at(server)), c.alone(tree_at(server)));
    }
}

// Ctrl-C while one request of those in flight together hangs: the read ends, failing as
// interrupted, and nothing waits for the hanging answer.
TEST(RemoteSrcTogether, CtrlCEndsTheWaitForRequestsInFlightTogether) {
    struct Case {
        const char* read;
        std::string hanging;
        Read run;
        std::size_t requests; // sent by the time the read waits on the hanging one
        std::string answer;   // the start of what the read answers
    };
    const Case cases[] = {
        {"probe", "/p/.meta.json", probe, 2, "not a project"},
        {"both project files", "/p/.meta.json", both_files, 2, "error making an HTTP request:"},
        {"stored checksum", "/p/src/c.sysml", stored_checksum, 6, "error making an HTTP request:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read);
        test_support::HttpFixture server(tree_routes(on(c.hanging, [](Route& route) { route.delay_seconds = kHang; })));
        std::thread ctrl_c([&server, &c] {
            for (int waited = 0; server.requests().size() < c.requests && waited < 30000; waited += 5)
                std::this_thread::sleep_for(5ms);
            platform::interrupt::request_interrupt();
        });
        const std::string answer = c.run(tree_at(server));
        ctrl_c.join();
        platform::interrupt::clear_interrupt();
        EXPECT_TRUE(answer.starts_with(c.answer)) << answer;
        if (c.answer != "not a project") {
            EXPECT_NE(answer.find("interrupted"), std::string::npos) << answer;
        }
        EXPECT_EQ(server.requests().size(), c.requests);
    }
}

// Credentials keep a read's requests together. Where the server asks for a credential, every
// request is refused without one and sent again with it, each round in flight together (the
// answers with the credential wait until all of the round came in); where it asks for none, the
// credential is never sent; a URL's user information goes with every request from the first. The
// answer is the one without credentials.
TEST(RemoteSrcTogether, CredentialsKeepTheRequestsTogether) {
    auto keyring = std::make_shared<platform::keyring::MemoryBackend>();
    const platform::keyring::ScopedBackendForTesting scoped_keyring{keyring};
    const platform::fs::TempDir store_dir = platform::fs::TempDir::create().value();
    const std::string basic = "Basic dXNlcjpwdw=="; // user:pw
    struct Shape {
        const char* name;
        std::string wanted;    // the Authorization the server asks for; none when empty
        std::string glob_user; // a URL-glob Basic credential for the server, with password "pw"
        std::string stored;    // a credential stored by `auth login`, as its token
        bool user_in_url = false;
        std::string first_sent = {}; // the Authorization of each path's first request
    };
    const Shape shapes[] = {
        {"URL-glob credential asked for", basic, "user", ""},
        {"URL-glob credential not asked for", "", "user", ""},
        {"stored credential asked for", "Bearer tok-1", "", "tok-1"},
        {"user information in the URL", basic, "", "", true, basic},
    };
    struct ReadCase {
        const char* read;
        Read run;
        std::size_t plain_requests;
        int plain_most;
        bool sources_together; // else the two project files
    };
    const ReadCase reads[] = {{"both project files", both_files, 2, 2, false},
                              {"stored checksum", stored_checksum, 6, 4, true}};
    const std::string checksum = tree_checksum();
    for (const Shape& shape : shapes) {
        for (const ReadCase& read : reads) {
            SCOPED_TRACE(std::string(shape.name) + ", " + read.read);
            std::vector<Route> routes = tree_routes([&](Route& route) {
                if (shape.wanted.empty()) return;
                route.authorization = shape.wanted;
                if (route.path.ends_with(".json") != read.sources_together)
                    route.gate = read.sources_together ? std::size(tree_sources) : 2;
            });
            if (!shape.wanted.empty())
                for (const Route& guarded : std::vector<Route>(routes))
                    routes.push_back({.path = guarded.path, .status = 401, .delay_seconds = kAnswerDelay});
            test_support::HttpFixture server(std::move(routes));
            auth::GlobCredentialList globs;
            if (!shape.glob_user.empty())
                auth::auth_policy_push_basic(globs, fmt::format("http://127.0.0.1:{}/**", server.port()),
                                             shape.glob_user, "pw");
            ASSERT_TRUE(auth::credential_keyring_delete().has_value());
            if (!shape.stored.empty()) {
                ASSERT_TRUE(auth::credential_keyring_set(
                                fmt::format(R"({{"version":1,"credentials":[{{"key":"k","globs":["{}"],)"
                                            R"("scheme":"bearer","secret":"{}"}}]}})",
                                            server.url("/**"), shape.stored))
                                .has_value());
            }
            auto policy = std::make_shared<const auth::AuthPolicy>(
                auth::build_url_glob_set(std::move(globs)).value(),
                std::make_shared<const auth::CredentialStore>(
                    auth::CredentialStore{store_dir.path() + "/credentials.lock"}));
            const std::string base =
                shape.user_in_url ? fmt::format("http://user:pw@127.0.0.1:{}/p/", server.port()) : server.url("/p/");
            const RemoteSrcProject project(
                platform::url::Url::parse(base).value(),
                std::make_shared<AuthFetcher>(std::move(policy), platform::http::build_http_client().value()));

            EXPECT_EQ(read.run(project), read.read == std::string_view("stored checksum") ? checksum : "demo / meta");
            const std::size_t per_path = shape.wanted.empty() || shape.user_in_url ? 1 : 2;
            const auto requests = server.requests();
            EXPECT_EQ(requests.size(), read.plain_requests * per_path);
            EXPECT_GE(server.most_in_flight(), read.plain_most);
            std::map<std::string, std::vector<std::string>> sent; // Authorization values, path by path
            for (const auto& request : requests)
                sent[request.path].push_back(request.header("Authorization"));
            for (const auto& [path, values] : sent) {
                SCOPED_TRACE(path);
                std::vector<std::string> expected{shape.first_sent};
                if (per_path == 2) expected.push_back(shape.wanted);
                EXPECT_EQ(values, expected);
            }
        }
    }
}

} // namespace
} // namespace bundra::project
