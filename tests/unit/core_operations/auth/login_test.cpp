/*
 * Runs complete logins against a scripted local HTTP server and checks what is stored, reported
 * and sent. The fixture swaps in an in-memory keyring and a capturing logger, and its login helper
 * derives the key from the server's URL, calls login_validate_and_store and keeps the requests for
 * later checks. A login first reads the index's discovery document, then probes the read surface
 * and, if an API root is known, the whoami endpoint. The tests vary these answers: accepted,
 * rejected, inconclusive, cut off, or no keyring to store in.
 */
#include "core/operations/auth/login.hpp"

#include "core/auth/credential_keyring.hpp"
#include "platform/fs/temp_dir.hpp"
#include "platform/keyring/default_backend.hpp"
#include "platform/keyring/memory_backend.hpp"
#include "platform/log/capture_logger.hpp"
#include "tests/support/http_fixture.hpp"

#include <gtest/gtest.h>

namespace bundra::operations {
namespace {

using test_support::HttpFixture;

// A distinctive value, so that finding it in a log record or event can only mean that the token
// leaked there.
constexpr const char* kToken = "bt_secret_token_value";
const std::string kBearer = std::string("Bearer ") + kToken;

// Keeps the events in the order of their arrival, which the tests rely on when they read them by
// position.
struct RecordingReporter final : LoginReporter {
    std::vector<LoginEvent> events;
    void report(const LoginEvent& event) override { events.push_back(event); }
};

// One login against a scripted index under /idx/, with an in-memory keyring.
class LoginTest : public ::testing::Test {
protected:
    // Places the lock file in the temporary directory, so a run does not touch the lock of an
    // installed bundra.
    void SetUp() override { store_.lock_path = dir_.path() + "/bundra/credentials.lock"; }

    // The server lives only for this call, so tests look at requests_ afterwards. A test that
    // needs the server's URL itself creates the server and uses the other overload.
    std::expected<LoginOutcome, auth::AuthError> login(const std::vector<HttpFixture::Route>& routes) {
        HttpFixture server(routes);
        return login(server);
    }

    // index_key_ and requests_ are overwritten by each login, while the events in reporter_ pile
    // up; a test with two logins must clear them in between.
    std::expected<LoginOutcome, auth::AuthError> login(const HttpFixture& server) {
        auto key = credential_key_for_index_url(server.url("/idx/")).value();
        // The key contains the server's port and so changes from run to run; tests compare with
        // this copy instead of a literal.
        index_key_ = key.key;
        const auto client = platform::http::build_http_client().value();
        auto outcome = login_validate_and_store(store_, key, kToken, client, reporter_);
        requests_ = server.requests();
        return outcome;
    }

    // Reads through the same keyring functions as the code under test, which the scope in this
    // fixture directs to the memory backend.
    auth::CredentialBlob stored_blob() { return auth::read_credential_blob().value(); }

    // Searches every captured log record and the message of each ProbeFailed event for the token.
    void expect_no_secret_in_logs() const {
        for (const std::string& record : logger_->messages())
            EXPECT_EQ(record.find(kToken), std::string::npos) << record;
        for (const LoginEvent& event : reporter_.events) {
            if (const auto* failed = std::get_if<LoginEvent::ProbeFailed>(&event.variant)) {
                EXPECT_EQ(failed->message.find(kToken), std::string::npos);
            }
        }
    }

    platform::fs::TempDir dir_ = platform::fs::TempDir::create().value();
    auth::CredentialStore store_;
    // Must be declared before keyring_scope_: members are built in this order and destroyed in
    // reverse, so the backend exists before the scope installs it and outlives it. The same goes
    // for logger_ and logger_scope_.
    std::shared_ptr<platform::keyring::MemoryBackend> keyring_ = std::make_shared<platform::keyring::MemoryBackend>();
    platform::keyring::ScopedBackendForTesting keyring_scope_{keyring_};
    std::shared_ptr<platform::log::CaptureLogger> logger_ = std::make_shared<platform::log::CaptureLogger>();
    // Trace lets the most detailed records through too, so the search for the token covers them.
    platform::log::ScopedLoggerForTesting logger_scope_{logger_, platform::log::LevelFilter::Trace};
    RecordingReporter reporter_;
    std::vector<HttpFixture::LoggedRequest> requests_;
    std::string index_key_;
};

// `{port}` has to become the fixture's own port, because the whoami route is served by the same
// server. This root has no final slash, while other tests write `/api/`; both must lead to
// `/api/v1/whoami`.
const HttpFixture::Route kDiscoveryWithApi{.path = "/idx/bundra-index-config.json",
                                           .body = R"({"api_root": "http://127.0.0.1:{port}/api"})"};
const std::string kWhoami = R"({"subject": {"type": "user", "name": "ann"},
    "token": {"name": "laptop", "prefix": "bt_", "expires_at": "2031-05-01T00:00:00Z"}})";

TEST_F(LoginTest, TokenAcceptedByBothSurfacesIsStoredWithItsIdentity) {
    // The two routes for `index.json` differ by header: the one with kBearer answers requests
    // carrying the token, the 401 answers those without.
    auto outcome = login({kDiscoveryWithApi,
                          {.path = "/idx/index.json", .body = "{}", .authorization = kBearer},
                          {.path = "/idx/index.json", .status = 401},
                          {.path = "/api/v1/whoami", .body = kWhoami, .authorization = kBearer}});
    ASSERT_TRUE(outcome.has_value()) << outcome.error().message();
    const auto& stored = std::get<LoginStored>(*outcome);
    EXPECT_EQ(stored.validated, (std::vector<auth::ProbeSurface>{auth::ProbeSurface::Read, auth::ProbeSurface::Api}));
    // One pattern stands for the index and one for the API root, which lies outside `/idx/`.
    ASSERT_EQ(stored.patterns.size(), 2u);
    EXPECT_TRUE(reporter_.events.empty());

    const auth::CredentialBlob blob = stored_blob();
    ASSERT_EQ(blob.credentials.size(), 1u);
    const auth::CredentialRecord& record = blob.credentials[0];
    EXPECT_EQ(record.key, index_key_);
    // The record must hold the same patterns that the outcome reports to the caller.
    EXPECT_EQ(record.globs, stored.patterns);
    EXPECT_EQ(record.secret, kToken);
    EXPECT_EQ(record.subject, (auth::CredentialSubject{auth::SubjectType("user"), "ann"}));
    EXPECT_EQ(record.token_name, "laptop");
    EXPECT_EQ(record.validated, (std::vector<auth::ValidatedSurface>{auth::ValidatedSurface("read"), auth::ValidatedSurface("api")}));

    // HEAD without, HEAD with the token, then the whoami GET; never a redirect followed.
    ASSERT_EQ(requests_.size(), 4u);
    // Request 0 is the discovery, so the two HEAD requests are at 1 and 2 and the whoami at 3.
    EXPECT_FALSE(requests_[1].has_header("Authorization"));
    EXPECT_EQ(requests_[2].header("Authorization"), kBearer);
    EXPECT_EQ(requests_[3].path, "/api/v1/whoami");
    expect_no_secret_in_logs();
}

TEST_F(LoginTest, RejectedEverywhereStoresNothingAndExplainsBasicAuthentication) {
    // With no discovery document there is no API to ask, so the 401 from the read surface decides
    // alone. Its `Basic` challenge must bring up the advice on username and password.
    auto outcome =
        login({{.path = "/idx/index.json", .status = 401, .headers = {{"WWW-Authenticate", "Basic realm=\"idx\""}}}});
    ASSERT_FALSE(outcome.has_value());
    const std::string message = outcome.error().message();
    EXPECT_TRUE(
        message.starts_with("the index rejected the token for `" + index_key_ + "`\n(`index.json` answered HTTP 401)"))
        << message;
    EXPECT_NE(message.find("this index uses username/password (HTTP basic) authentication"), std::string::npos);
    EXPECT_EQ(keyring_->size(), 0u);
}

TEST_F(LoginTest, ARejectionOutweighedByAnAcceptanceIsReported) {
    // `index.json` has no route here and is answered with 404. The API's acceptance is enough to
    // store the token, and the 404 reaches the user only as an event.
    auto outcome = login({kDiscoveryWithApi, {.path = "/api/v1/whoami", .body = kWhoami, .authorization = kBearer}});
    ASSERT_TRUE(outcome.has_value()) << outcome.error().message();
    EXPECT_EQ(std::get<LoginStored>(*outcome).validated, std::vector<auth::ProbeSurface>{auth::ProbeSurface::Api});
    ASSERT_EQ(reporter_.events.size(), 1u);
    const auto& rejected = std::get<LoginEvent::Rejected>(reporter_.events[0].variant);
    EXPECT_EQ(rejected.surface, auth::ProbeSurface::Read);
    EXPECT_EQ(rejected.status, 404);
}

TEST_F(LoginTest, SameKeyReplacesTheRecordInPlace) {
    // The server has to exist before the old records are written, since one of them needs the key
    // that contains its port.
    HttpFixture server(std::vector<HttpFixture::Route>{{.path = "/idx/index.json", .body = "{}"}});
    const std::string key = credential_key_for_index_url(server.url("/idx/")).value().key;
    auth::CredentialBlob existing;
    // The matching record sits between two others, so the checks below can tell replacing in place
    // from removing and appending.
    for (const std::string& stored_key :
         {std::string("https://other.example/"), key, std::string("https://third.example/")}) {
        auth::CredentialRecord record;
        record.key = stored_key;
        record.secret = "old-secret";
        existing.credentials.push_back(record);
    }
    // Goes into the memory keyring, from where the login below reads it back.
    ASSERT_TRUE(auth::write_credential_blob(existing).has_value());

    auto outcome = login(server);
    ASSERT_TRUE(outcome.has_value());
    ASSERT_EQ(reporter_.events.size(), 1u);
    EXPECT_EQ(std::get<LoginEvent::Replacing>(reporter_.events[0].variant).key, index_key_);
    const auth::CredentialBlob blob = stored_blob();
    ASSERT_EQ(blob.credentials.size(), 3u);
    EXPECT_EQ(blob.credentials[0].key, "https://other.example/");
    EXPECT_EQ(blob.credentials[1].key, index_key_);
    EXPECT_EQ(blob.credentials[1].secret, kToken);
    EXPECT_EQ(blob.credentials[2].key, "https://third.example/");
}

TEST_F(LoginTest, DiscoveryRefusedAnonymouslyIsRetriedWithTheToken) {
    // The anonymous request gets the 401 and only the one with the token gets the document. An
    // accepted API and a second pattern prove that the retry was read, because nothing else names
    // the API root.
    auto outcome = login({{.path = "/idx/bundra-index-config.json",
                           .body = R"({"api_root": "http://127.0.0.1:{port}/api/"})",
                           .authorization = kBearer},
                          {.path = "/idx/bundra-index-config.json", .status = 401},
                          {.path = "/api/v1/whoami", .body = kWhoami, .authorization = kBearer}});
    ASSERT_TRUE(outcome.has_value()) << outcome.error().message();
    EXPECT_EQ(std::get<LoginStored>(*outcome).validated, std::vector<auth::ProbeSurface>{auth::ProbeSurface::Api});
    ASSERT_EQ(std::get<LoginStored>(*outcome).patterns.size(), 2u);
}

TEST_F(LoginTest, WithoutAKeyringNothingIsProbedOrStored) {
    // From here on the keyring fails, so the login has to find out before it sends the token
    // anywhere.
    keyring_->fail_with(platform::keyring::KeyringFailure(platform::keyring::KeyringFailure::Kind::PlatformFailure,
                                                          "no secret service"));
    auto outcome = login({kDiscoveryWithApi});
    ASSERT_TRUE(outcome.has_value()) << outcome.error().message();
    // A missing keyring is an outcome, not an error: the caller still gets the patterns and the
    // reason.
    const auto& not_stored = std::get<LoginNotStored>(*outcome);
    EXPECT_EQ(not_stored.patterns.size(), 2u);
    EXPECT_NE(not_stored.reason.find("no secret service"), std::string::npos);
    ASSERT_EQ(requests_.size(), 1u); // the discovery only; the token went nowhere
    EXPECT_FALSE(requests_[0].has_header("Authorization"));
}

TEST_F(LoginTest, ProbeAnswersThatNeitherAcceptNorReject) {
    auto outcome =
        login({{.path = "/idx/bundra-index-config.json", .body = R"({"api_root": "http://127.0.0.1:{port}/api/"})"},
               {.path = "/idx/index.json", .status = 429},
               {.path = "/api/v1/whoami", .status = 403}});
    ASSERT_TRUE(outcome.has_value()) << outcome.error().message();
    EXPECT_TRUE(std::get<LoginStored>(*outcome).validated.empty());
    // One event per probe, the read surface before the API.
    ASSERT_EQ(reporter_.events.size(), 2u);
    EXPECT_EQ(std::get<LoginEvent::RateLimited>(reporter_.events[0].variant).surface, auth::ProbeSurface::Read);
    EXPECT_EQ(std::get<LoginEvent::ProbeFailed>(reporter_.events[1].variant).message,
              "unexpected status 403 Forbidden");
}

// The authenticated discovery retry reads its document as text in the charset the answer
// names; a document whose transfer breaks off is a discovery failure of its own.
TEST_F(LoginTest, DiscoveryRetryBodies) {
    const HttpFixture::Route refused{.path = "/idx/bundra-index-config.json", .status = 401};
    const HttpFixture::Route api{.path = "/api/v1/whoami", .body = kWhoami, .authorization = kBearer};
    // In latin-1 the accented letters are single bytes that do not form valid UTF-8 here, so the
    // document depends on the charset named in its Content-Type.
    auto latin1 = login({{.path = "/idx/bundra-index-config.json",
                          .headers = {{"Content-Type", "application/json; charset=iso-8859-1"}},
                          .body = R"({"api_root": "http://127.0.0.1:{port}/api/", "note": "déjà"})",
                          .authorization = kBearer,
                          .body_encoding = "latin-1"},
                         refused, api});
    ASSERT_TRUE(latin1.has_value()) << latin1.error().message();
    for (const LoginEvent& event : reporter_.events)
        EXPECT_FALSE(std::holds_alternative<LoginEvent::DiscoveryFailed>(event.variant));
    // An accepted API shows that api_root was taken from the decoded document.
    EXPECT_EQ(std::get<LoginStored>(*latin1).validated, std::vector<auth::ProbeSurface>{auth::ProbeSurface::Api});

    // Drops the events of the first login, so that the count below covers the second alone.
    reporter_.events.clear();
    // The body stops after 5 bytes. The login must still succeed through `index.json` and report
    // the lost discovery as its only event.
    HttpFixture cut_server({{.path = "/idx/bundra-index-config.json",
                             .body = R"({"api_root": "http://127.0.0.1:{port}/api/"})",
                             .authorization = kBearer,
                             .cut_after = 5},
                            refused,
                            {.path = "/idx/index.json", .body = "{}"}});
    auto cut = login(cut_server);
    ASSERT_TRUE(cut.has_value()) << cut.error().message();
    ASSERT_EQ(reporter_.events.size(), 1u);
    const std::string& message = std::get<LoginEvent::DiscoveryFailed>(reporter_.events[0].variant).message;
    // The URL is expected twice, once from the outer sentence and once from the transport error it
    // quotes.
    const std::string url = cut_server.url("/idx/bundra-index-config.json");
    EXPECT_TRUE(message.starts_with("failed to read HTTP response body from `" + url +
                                    "`: error reading a body from connection for url (" + url + ")"))
        << message;
    expect_no_secret_in_logs();
}

// The API accepted the token once it answered 200; a whoami body that cannot be received only
// costs the identity, with a debug record saying why.
TEST_F(LoginTest, AnUnreadableWhoamiBodyLeavesTheApiAcceptedWithoutIdentity) {
    // The whoami answer has status 200, but its body breaks off after 8 bytes.
    auto outcome =
        login({kDiscoveryWithApi, {.path = "/api/v1/whoami", .body = kWhoami, .authorization = kBearer, .cut_after = 8}});
    ASSERT_TRUE(outcome.has_value()) << outcome.error().message();
    EXPECT_EQ(std::get<LoginStored>(*outcome).validated, std::vector<auth::ProbeSurface>{auth::ProbeSurface::Api});
    const auth::CredentialBlob blob = stored_blob();
    const auth::CredentialRecord& record = blob.credentials.at(0);
    // Both fields stay unset instead of holding a partial identity.
    EXPECT_EQ(record.subject, std::nullopt);
    EXPECT_EQ(record.token_name, std::nullopt);
    bool logged = false;
    // Other records may be logged as well, so one with this beginning is enough.
    for (const std::string& text : logger_->messages())
        logged = logged || text.starts_with("whoami body was not read: error reading a body from connection");
    EXPECT_TRUE(logged);
    expect_no_secret_in_logs();
}

} // namespace
} // namespace bundra::operations
