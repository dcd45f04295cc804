/*
 * Drives the sending functions against a scripted server and checks what was sent, what came back
 * and what was logged. A URL is first tried without credentials, then with those whose globs
 * match, and last with the stored ones, each stage being reached only when the one before was
 * refused. The fixture replaces the logger and the keyring with in-memory ones for the length of a
 * test, and afterwards searches every log record for the secret mark. Tests outside the fixture
 * cover URL building and expiry warnings, which need no server.
 */
#include "core/auth/credential_keyring.hpp"
#include "core/auth/credential_transport.hpp"
#include "core/auth/send_with_auth.hpp"
#include "tests/unit/core_auth/scripted_auth_server.hpp"

#include "platform/fs/temp_dir.hpp"
#include "platform/keyring/default_backend.hpp"
#include "platform/keyring/memory_backend.hpp"
#include "platform/log/capture_logger.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace bundra::auth {
namespace {

using testing::ScriptedAuthServer;
using Answer = ScriptedAuthServer::Answer;
using Request = ScriptedAuthServer::Request;

// Every secret the tests use contains this text, so a leak into any log record shows.
constexpr std::string_view kSecretMark = "SeCrEt";

// Accepts exactly one Authorization value; everything else gets `refused`.
ScriptedAuthServer::Script accepting(std::string authorization, int refused = 401) {
    // Captured by value, because the script runs long after this call returns. An absent
    // Authorization compares unequal to any string, so anonymous requests are refused too.
    return
        [authorization, refused](const Request& r) { return Answer{r.authorization == authorization ? 200 : refused}; };
}

class SendWithAuthTest : public ::testing::Test {
protected:
    // Declaration order matters from here on: members are built from top to bottom, and each
    // scoped guard needs the object above it.
    std::shared_ptr<platform::log::CaptureLogger> logger = std::make_shared<platform::log::CaptureLogger>();
    platform::log::ScopedLoggerForTesting scoped_logger{logger, platform::log::LevelFilter::Trace};
    std::shared_ptr<platform::keyring::MemoryBackend> keyring = std::make_shared<platform::keyring::MemoryBackend>();
    platform::keyring::ScopedBackendForTesting scoped_keyring{keyring};
    platform::fs::TempDir dir = platform::fs::TempDir::create().value();
    // Must stay below `dir`, since the lock path lies in that temporary directory.
    std::shared_ptr<const CredentialStore> store =
        std::make_shared<const CredentialStore>(CredentialStore{dir.path() + "/credentials.lock"});
    platform::http::Client client = platform::http::build_http_client().value();

    // Runs after each fixture test, so a secret in the log fails even a test that does not look at
    // the log itself.
    void TearDown() override {
        for (const auto& entry : logger->entries())
            EXPECT_EQ(entry.message.find(kSecretMark), std::string::npos) << entry.message;
    }

    // Matches one level exactly and keeps the logged order, so tests can compare whole sequences.
    std::vector<std::string> messages(platform::log::Level level) const {
        std::vector<std::string> found;
        for (const auto& entry : logger->entries())
            if (entry.level == level) found.push_back(entry.message);
        return found;
    }

    // `records` is one or more JSON objects joined by commas; this wraps them in the version 1
    // document.
    void store_records(const std::string& records) {
        ASSERT_TRUE(credential_keyring_set(R"({"version":1,"credentials":[)" + records + "]}").has_value());
    }

    // Without a store the policy holds a null pointer, which leaves the stage of stored
    // credentials out.
    std::unique_ptr<AuthPolicy> policy(GlobCredentialList list, bool with_store = true) {
        return std::make_unique<AuthPolicy>(build_url_glob_set(std::move(list)).value(), with_store ? store : nullptr);
    }
};

std::string stored_record(std::string_view key, std::string_view glob, std::string_view secret,
                          std::string_view expires_at = "") {
    // Doubled braces are fmt's form of a literal one. The object stays open until the return so
    // that the expiry can still be added. Nothing is escaped, so the arguments must be free of
    // quotes and backslashes.
    std::string record =
        fmt::format(R"({{"key":"{}","globs":["{}"],"scheme":"bearer","secret":"{}")", key, glob, secret);
    if (!expires_at.empty()) record += fmt::format(R"(,"expires_at":"{}")", expires_at);
    return record + "}";
}

TEST_F(SendWithAuthTest, AnonymousSuccessSendsNoCredential) {
    ScriptedAuthServer server([](const Request&) { return Answer{200, std::nullopt}; });
    GlobCredentialList list;
    auth_policy_push_bearer(list, "http://127.0.0.1:*/**", std::string("tok-") + std::string(kSecretMark), "IDX");
    // With the keyring set to fail, the empty list of warnings at the end shows that a success
    // leaves the store alone.
    keyring->fail_with(platform::keyring::KeyringFailure(platform::keyring::KeyringFailure::Kind::Other, "not read"));

    auto response = send_with_auth(*policy(std::move(list)), client, json_document_request(server.url("/index.json")));
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->status, 200);
    ASSERT_EQ(server.requests().size(), 1u);
    // The glob matches this URL, yet no token is sent: credentials wait until an anonymous request
    // has been refused.
    EXPECT_FALSE(server.requests()[0].authorization.has_value());
    EXPECT_EQ(server.requests()[0].accept, json_document_accept);
    EXPECT_EQ(messages(platform::log::Level::Debug),
              (std::vector<std::string>{"GET (no auth) `" + server.url("/index.json") + "`",
                                        "response to (no auth) `" + server.url("/index.json") +
                                            "`: status 200 OK, content type None"}));
    EXPECT_TRUE(messages(platform::log::Level::Warn).empty());
}

TEST_F(SendWithAuthTest, FallbackRetriesOnceOnClientErrorsOtherThan429) {
    struct Case {
        int status;
        std::size_t requests;
    };
    // The cases sit on the edges of the rule: 400 to 499 bring a second request, 399 and 500 lie
    // just outside, and 429 is the exception inside the range.
    for (const Case c : {Case{400, 2}, Case{401, 2}, Case{499, 2}, Case{429, 1}, Case{399, 1}, Case{500, 1}}) {
        ScriptedAuthServer server([&](const Request&) { return Answer{c.status}; });
        // The first request is passed in already built, without credentials; the factory is there
        // to build the retry.
        const RequestBuilder first = json_document_request(server.url("/a"))(client);
        auto response = send_basic_auth_with_fallback(HttpCredential::basic("user", ""), client, first,
                                                      json_document_request(server.url("/a")));
        ASSERT_TRUE(response.has_value());
        // The retry gets the same status again and is returned as it is, with no third attempt.
        EXPECT_EQ(response->status, c.status);
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), c.requests) << c.status;
        if (c.requests == 2) {
            EXPECT_EQ(requests[1].authorization, "Basic dXNlcjo="); // "user:"
        }
    }
    const auto debug = messages(platform::log::Level::Debug);
    EXPECT_NE(std::find(debug.begin(), debug.end(),
                        "higher priority auth request returned status 401 Unauthorized, trying lower"),
              debug.end());
}

TEST_F(SendWithAuthTest, RetryKeepsMethodAndAcceptAndBearerIsLoggedAsBearer) {
    const std::string token = "tok-" + std::string(kSecretMark);
    ScriptedAuthServer server(accepting("Bearer " + token));
    // Each factory causes an anonymous request and then a bearer one, so indexes 0 and 1 belong to
    // the probe, 2 and 3 to the archive, and the retries are 1 and 3.
    for (const auto& factory : {probe_request(server.url("/p")), archive_request(server.url("/p.kpar"))}) {
        const RequestBuilder first = factory(client);
        auto response = send_basic_auth_with_fallback(HttpCredential::bearer(token, "IDX"), client, first, factory);
        ASSERT_TRUE(response.has_value());
        EXPECT_EQ(response->status, 200);
    }
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[1].method, "HEAD");
    EXPECT_EQ(requests[1].accept, probe_accept);
    EXPECT_EQ(requests[3].method, "GET");
    EXPECT_EQ(requests[3].accept, archive_accept);
    const auto debug = messages(platform::log::Level::Debug);
    EXPECT_NE(std::find(debug.begin(), debug.end(), "HEAD (bearer auth) `" + server.url("/p") + "`"), debug.end());
}

// A URL checked once serves every builder of its request: each builds what the text parsed
// afresh gives (the parser's own spelling, its user information kept for the client to see) or
// refuses as a parse of the text does.
TEST(CheckedUrl, EveryBuilderSendsWhatTheTextParsesTo) {
    const platform::http::Client client = platform::http::build_http_client().value();
    struct Case {
        const char* text;
        const char* fault; // the build's refusal, or null
    };
    // The `file` URL parses but cannot be sent, so it names a fault. The last text does not parse
    // at all; its fault stays null because the loop checks that case in a branch of its own.
    const std::vector<Case> cases = {
        {"http://127.0.0.1:8080/bench/pkg1/1.0.0/.project.json", nullptr},
        {"HTTP://Index.Example:80/a/./b/../c d?q=1#f", nullptr},
        {"http://user:pw@127.0.0.1/x", nullptr},
        {"https://[::1]:8443/versions.json", nullptr},
        {"file:///srv/index/versions.json", "URL has no host"},
        {"no scheme here", nullptr},
    };
    for (const auto& c : cases) {
        const auto parsed = platform::url::Url::parse(c.text);
        const RequestFactory factory = request_factory(platform::http::Method::Get, c.text, "application/json");
        // One factory serves both the first request and a retry, so its second builder must give
        // the same as the first.
        for (int send = 0; send < 2; ++send) {
            const RequestBuilder builder = factory(client);
            const auto built = builder.build();
            // fault() has to foretell build(): it is set exactly when the build fails, and with
            // the same message.
            ASSERT_EQ(builder.fault().has_value(), !built.has_value()) << c.text;
            if (!built) {
                EXPECT_EQ(builder.fault()->message(), built.error().message());
            }
            // `builder` is needed again below, so the build that consumes its object is given a
            // copy.
            const auto moved = RequestBuilder(builder).build(); // moved out of a copy: the same request
            ASSERT_EQ(moved.has_value(), built.has_value()) << c.text;
            if (moved) {
                EXPECT_EQ(moved->url, built->url);
                EXPECT_EQ(moved->parsed_url, built->parsed_url);
                EXPECT_EQ(moved->headers.get("Accept"), built->headers.get("Accept"));
            }
            // Text that does not parse is kept as written, with no parsed URL beside it, and each
            // build refuses it with the same message.
            if (!parsed) {
                EXPECT_EQ(builder.url(), c.text);
                EXPECT_EQ(builder.parsed_url(), nullptr) << c.text;
                ASSERT_FALSE(built.has_value()) << c.text;
                EXPECT_EQ(built.error().kind(), platform::http::HttpError::Kind::Build);
                EXPECT_EQ(built.error().message(), builder.build().error().message());
                continue;
            }
            // The expected values come from a fresh parse rather than from the table, so the test
            // follows whatever spelling the parser gives.
            EXPECT_EQ(builder.url(), parsed->href()) << c.text;
            ASSERT_NE(builder.parsed_url(), nullptr) << c.text;
            EXPECT_EQ(*builder.parsed_url(), *parsed) << c.text;
            if (c.fault != nullptr) {
                ASSERT_FALSE(built.has_value()) << c.text;
                // The whole error chain is searched, because the reason may be in a cause below
                // the outer message.
                EXPECT_NE(platform::format_error_chain(built.error()).find(c.fault), std::string::npos) << c.text;
                continue;
            }
            ASSERT_TRUE(built.has_value()) << c.text;
            EXPECT_EQ(built->url, parsed->href());
            ASSERT_NE(built->parsed_url, nullptr);
            EXPECT_EQ(*built->parsed_url, *parsed) << c.text;
            EXPECT_EQ(built->headers.get("Accept"), "application/json");
        }
    }
}

TEST_F(SendWithAuthTest, ResponseRecordShowsTheFinalUrlAfterARedirect) {
    // The script holds this by reference, so it is declared before the server and outlives its
    // thread. It can be filled in only once the server has a port.
    std::string target;
    ScriptedAuthServer server([&](const Request& r) {
        if (r.path == "/old") return Answer{302, std::nullopt, target};
        return Answer{200, "text/plain"};
    });
    target = server.url("/new");
    ASSERT_TRUE(send_no_auth(json_document_request(server.url("/old"))(client)).has_value());
    // The redirect leaves no record of its own: the request is logged under the old URL and the
    // response under the one that finally answered.
    EXPECT_EQ(messages(platform::log::Level::Debug),
              (std::vector<std::string>{"GET (no auth) `" + server.url("/old") + "`",
                                        "response to (no auth) `" + target +
                                            "`: status 200 OK, content type Some(\"text/plain\")"}));
}

TEST_F(SendWithAuthTest, CredentialsAreRefusedOverPlainHttpToOtherHosts) {
    // The address is in a range reserved for documentation. The refusal is a build error, so it
    // comes before anything is sent, and the empty log shows that it also precedes the record of
    // the request.
    auto refused = send_bearer_auth(json_document_request("http://192.0.2.1/index.json")(client), kSecretMark);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind(), platform::http::HttpError::Kind::Build);
    ASSERT_NE(refused.error().source(), nullptr);
    EXPECT_TRUE(refused.error().source()->message().starts_with(
        "refusing to send credentials to `http://192.0.2.1/index.json` over plain HTTP"));
    EXPECT_TRUE(logger->entries().empty());

    // HTTPS may carry credentials to any host, plain HTTP only to this machine: all of 127.x.x.x,
    // `localhost` and `[::1]`. A private network address does not count, nor does a host name that
    // merely begins with `localhost`.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"https://index.example/", true}, {"http://127.0.0.1:8080/", true},
        {"http://127.1.2.3/", true},      {"http://localhost/", true},
        {"http://[::1]/", true},          {"http://index.example/", false},
        {"http://10.0.0.1/", false},      {"http://localhost.evil.example/", false},
    };
    for (const auto& [url, allowed] : cases)
        EXPECT_EQ(may_carry_credentials(platform::url::Url::parse(url).value()), allowed) << url;
}

TEST_F(SendWithAuthTest, UserInformationIsLeftOutOnlyOverPlainHttpToOtherHosts) {
    // Only the third URL changes. Those without user information keep their exact text, including
    // the unencoded space, and text that is not a URL passes through.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"https://u:p@index.example/x", "https://u:p@index.example/x"},
        {"http://u:p@127.0.0.1:8080/x", "http://u:p@127.0.0.1:8080/x"},
        {"http://u:p@index.example/x", "http://index.example/x"},
        {"http://index.example/a b", "http://index.example/a b"},
        {"not a url", "not a url"},
    };
    for (const auto& [url, sent] : cases)
        EXPECT_EQ(url_for_transport(url), sent) << url;
    // One warning for the five URLs, with the user information masked even there.
    EXPECT_EQ(messages(platform::log::Level::Warn),
              (std::vector<std::string>{"not sending the user information of `http://<redacted>@index.example/x` over plain HTTP"}));
}

TEST_F(SendWithAuthTest, NoGlobAnd401FallsBackToTheStoredCredential) {
    const std::string secret = "stored-" + std::string(kSecretMark);
    ScriptedAuthServer server(accepting("Bearer " + secret));
    // Both records match `/a/b` and hold the same secret. One retry and no warning about several
    // matches is expected, so equal secrets count as one candidate.
    store_records(stored_record("k1", server.url("/**"), secret) + "," +
                  stored_record("k1b", server.url("/a/**"), secret));
    auto response = send_with_auth(*policy({}), client, json_document_request(server.url("/a/b")));
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->status, 200);
    // With no globs in the policy there is one anonymous request, answered 401, and then the
    // stored token.
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[1].authorization, "Bearer " + secret);
    const auto debug = messages(platform::log::Level::Debug);
    EXPECT_NE(std::find(debug.begin(), debug.end(),
                        "stored credential matches `" + server.url("/a/b") + "`; retrying with forced bearer auth"),
              debug.end());
    EXPECT_TRUE(messages(platform::log::Level::Warn).empty());
}

TEST_F(SendWithAuthTest, StatusesThatEndTheGlobPhaseLeaveTheStoreUnread) {
    // None of these is a client error that allows a fallback, so the first response is final. A
    // read of the failing keyring would be expected to show in the warnings checked below.
    for (const int status : {429, 500, 399, 200}) {
        ScriptedAuthServer server([&](const Request&) { return Answer{status}; });
        keyring->fail_with(
            platform::keyring::KeyringFailure(platform::keyring::KeyringFailure::Kind::Other, "not read"));
        auto response = send_with_auth(*policy({}), client, json_document_request(server.url("/x")));
        ASSERT_TRUE(response.has_value());
        EXPECT_EQ(response->status, status);
        EXPECT_EQ(server.requests().size(), 1u);
    }
    EXPECT_TRUE(messages(platform::log::Level::Warn).empty());
}

TEST_F(SendWithAuthTest, SeveralGlobsAreTriedInOrderUntilOneIsAccepted) {
    const std::string good = "good-" + std::string(kSecretMark);
    ScriptedAuthServer server([&](const Request& r) {
        if (r.authorization == "Bearer " + good) return Answer{200};
        // For a single credential 429 stops the fallback; here it must only move the loop on to
        // the next candidate.
        if (r.authorization == "Bearer second-" + std::string(kSecretMark)) return Answer{429};
        return Answer{403};
    });
    // All three globs match `/a/b`. They are tried in the order pushed, not by how specific they
    // are, so the token that works comes last.
    GlobCredentialList list;
    auth_policy_push_bearer(list, server.url("/**"), "first-" + std::string(kSecretMark), "ONE");
    auth_policy_push_bearer(list, server.url("/a/*"), "second-" + std::string(kSecretMark), "TWO");
    auth_policy_push_bearer(list, "http://127.0.0.1:*/a/b", good, "THREE");
    auto response = send_with_auth(*policy(std::move(list)), client, json_document_request(server.url("/a/b")));
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->status, 200);
    // Each candidate: anonymous, then with its token; the 429 of the second does not end the loop.
    EXPECT_EQ(server.requests().size(), 6u);
    // The choice is reported once per send, not once per candidate, and lists the globs in the
    // order tried.
    EXPECT_EQ(messages(platform::log::Level::Warn),
              (std::vector<std::string>{"URL " + server.url("/a/b") + " matches multiple authentication URL globs: \n" +
                                        server.url("/**") + "\n" + server.url("/a/*") + "\nhttp://127.0.0.1:*/a/b"}));
}

TEST_F(SendWithAuthTest, WhenEveryCandidateIsRefusedTheFirstResponseStands) {
    // The content type tells the responses apart.
    ScriptedAuthServer server([](const Request& r) {
        // Skips the 7 characters of `Bearer ` and takes the next two, so a token beginning `s1`
        // yields the content type `s1`, and a request without a token yields `anon`.
        return Answer{401, r.authorization ? r.authorization->substr(7, 2) : std::string("anon")};
    });
    GlobCredentialList list;
    auth_policy_push_bearer(list, server.url("/**"), "g1" + std::string(kSecretMark), "ONE");
    auth_policy_push_bearer(list, server.url("/x"), "g2" + std::string(kSecretMark), "TWO");
    // The first record expired long ago but is still tried: an expiry in the past brings a warning
    // and does not exclude the credential.
    store_records(stored_record("k1", server.url("/**"), "s1" + std::string(kSecretMark), "2000-01-01T00:00:00Z") +
                  "," + stored_record("k2", server.url("/x"), "s2" + std::string(kSecretMark)));
    auto p = policy(std::move(list));
    // The same policy sends twice, which separates warnings given once from those repeated with
    // each send.
    for (int round = 0; round < 2; ++round) {
        auto response = send_with_auth(*p, client, json_document_request(server.url("/x")));
        ASSERT_TRUE(response.has_value());
        EXPECT_EQ(response->status, 401);
        // The response kept is that of the first stored credential, not the anonymous one or that
        // of a glob token; the later `s2` does not replace it.
        EXPECT_EQ(response->headers.get("Content-Type"), "s1");
    }
    // Per round: two glob candidates (anonymous + token each), then the two stored tokens.
    EXPECT_EQ(server.requests().size(), 12u);
    const auto warnings = messages(platform::log::Level::Warn);
    // Given once over both rounds, whereas the warning about several matches below comes with
    // each.
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(),
                         "credential for `k1` may be expired or revoked;\nre-authenticate to store a fresh credential"),
              1);
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(),
                         "URL " + server.url("/x") + " matches multiple stored credentials; trying each in order"),
              2);
}

TEST_F(SendWithAuthTest, PolicyWithoutStoreReturnsTheClientError) {
    ScriptedAuthServer server([](const Request&) { return Answer{404}; });
    // This record matches the URL, so only the absent store keeps it from being tried after the
    // 404.
    store_records(stored_record("k1", server.url("/**"), "s" + std::string(kSecretMark)));
    auto response = send_with_auth(*policy({}, false), client, json_document_request(server.url("/x")));
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->status, 404);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(SendWithAuthTest, BuilderFaultComesBeforeAnyRequest) {
    // The text is not a URL, so the error comes from building the request, and no server is needed
    // to see it.
    auto response = send_with_auth(*policy({}), client, json_document_request("not a url"));
    ASSERT_FALSE(response.has_value());
    EXPECT_EQ(response.error().kind(), platform::http::HttpError::Kind::Build);

    // A token with a line break must not smuggle a header into the request.
    ScriptedAuthServer server([](const Request&) { return Answer{200}; });
    auto injected = send_bearer_auth(json_document_request(server.url("/x"))(client), "t\r\nX-Injected: 1");
    ASSERT_FALSE(injected.has_value());
    EXPECT_EQ(injected.error().kind(), platform::http::HttpError::Kind::Build);
    EXPECT_TRUE(server.requests().empty());
    // Covers both halves of the test: a request that cannot be built leaves no trace in the log
    // either.
    EXPECT_TRUE(logger->entries().empty());
}

TEST(WarnIfStoredCredentialExpired, OnlyStrictlyPastExpiriesWarn) {
    auto logger = std::make_shared<platform::log::CaptureLogger>();
    platform::log::ScopedLoggerForTesting scoped(logger, platform::log::LevelFilter::Trace);
    // No expiry and one an hour ahead both stay silent. The warning for a past expiry is checked
    // above, with the record `k1`.
    StoredCredential no_expiry{std::nullopt, "a", "s"};
    StoredCredential future{platform::time::Instant{platform::time::Instant::now().seconds + 3600, 0}, "b", "s"};
    warn_if_stored_credential_expired(no_expiry);
    warn_if_stored_credential_expired(future);
    EXPECT_TRUE(logger->entries().empty());
}

} // namespace
} // namespace bundra::auth
