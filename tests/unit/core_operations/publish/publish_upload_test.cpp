#include "tests/support/release_files.hpp"
#include "tests/unit/core_operations/kpar_fixture.hpp"

#include "core/auth/glob_credentials.hpp"
#include "core/operations/auth/upload_request.hpp"
#include "core/operations/publish/publish_to_index.hpp"
#include "core/operations/publish/validate_kpar_for_publish.hpp"
#include "platform/log/capture_logger.hpp"
#include "tests/support/http_fixture.hpp"

#include <fmt/format.h>

namespace bundra::operations {
namespace {

using test_support::HttpFixture;
using Route = HttpFixture::Route;
using platform::url::Url;

constexpr std::string_view kEnvToken = "env-secret-token";
constexpr std::string_view kPublishToken = "issued-publish-token";
constexpr std::string_view kOidcToken = "gitlab-identity-jwt";
constexpr std::string_view kPassword = "hunter2";

struct Part {
    std::string headers;
    std::string data;
};

// The parts of a multipart/form-data body, in order.
std::vector<Part> multipart_parts(const std::string& content_type, const std::string& body) {
    const std::string boundary = "--" + content_type.substr(content_type.find("boundary=") + 9);
    std::vector<Part> parts;
    std::size_t at = body.find(boundary);
    while (at != std::string::npos && body.compare(at + boundary.size(), 2, "--") != 0) {
        const std::size_t start = at + boundary.size() + 2; // after the line break
        const std::size_t end = body.find("\r\n" + boundary, start);
        const std::size_t blank = body.find("\r\n\r\n", start);
        parts.push_back({body.substr(start, blank - start), body.substr(blank + 4, end - blank - 4)});
        at = end == std::string::npos ? end : end + 2;
    }
    return parts;
}

class PublishUploadTest : public ::testing::Test {
protected:
    platform::fs::TempDir work = platform::fs::TempDir::create().value();
    std::shared_ptr<platform::log::CaptureLogger> logger = std::make_shared<platform::log::CaptureLogger>();
    platform::log::ScopedLoggerForTesting log_scope{logger, platform::log::LevelFilter::Trace};
    PublishableKpar kpar = checked_archive();
    platform::http::Client client = platform::http::build_http_client().value();

    void SetUp() override { QUARVE_SKIP_WITHOUT_RELEASE_FILES(); }

    PublishableKpar checked_archive() {
        if (!test_support::release_files_present()) return {};
        const std::string path = operations_test::publishable_project().write(work.path(), "project.kpar");
        return validate_kpar_for_publish(path).value();
    }

    // `BUNDRA_CRED_PROD` for every URL of the server.
    static auth::GlobCredentials<auth::BearerCredential> env_credentials(const HttpFixture& server) {
        auth::GlobCredentialList list;
        auth::auth_policy_push_bearer(list, server.url("/") + "**", kEnvToken, "PROD");
        return auth::build_glob_credentials(auth::build_url_glob_set(std::move(list)).value()).value();
    }

    void expect_no_secret_logged() const {
        for (const std::string& message : logger->messages()) {
            for (const std::string_view secret : {kEnvToken, kPublishToken, kOidcToken, kPassword})
                EXPECT_EQ(message.find(secret), std::string::npos) << message;
        }
    }
};

// The upload endpoint under the API root `/<api>/`.
Route upload_route(int status, std::string body = "", std::string_view api = "api") {
    return {.path = fmt::format("/{}/v1/upload", api), .method = "POST", .status = status, .body = std::move(body)};
}

TEST_F(PublishUploadTest, TheArchiveGoesUpAsMetadataThenKparWithTheConfiguredBearer) {
    HttpFixture server({upload_route(201, R"({"created": true})")});
    const auto env = env_credentials(server);
    PublishCredentialSources sources{operations::TrustedPublishingMode::Never, {}, &env, nullptr};
    const std::string index = server.url("/index/");
    auto result = publish_to_api_root(kpar, index, Url::parse(server.url("/api/")).value(), sources, client);
    ASSERT_TRUE(result.has_value()) << platform::format_error_chain(result.error());
    EXPECT_EQ(result->status, 201);
    EXPECT_TRUE(result->created);
    EXPECT_EQ(result->body, R"({"created": true})");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer " + std::string(kEnvToken));
    const auto parts = multipart_parts(requests[0].header("Content-Type"), requests[0].body);
    ASSERT_EQ(parts.size(), 2u) << requests[0].body.substr(0, 400);
    EXPECT_NE(parts[0].headers.find(R"(name="metadata")"), std::string::npos) << parts[0].headers;
    EXPECT_NE(parts[0].headers.find("Content-Type: application/json"), std::string::npos);
    EXPECT_EQ(parts[0].data, kpar.metadata_json);
    EXPECT_NE(parts[1].headers.find(R"(name="kpar"; filename="project.kpar")"), std::string::npos) << parts[1].headers;
    EXPECT_NE(parts[1].headers.find("Content-Type: application/zip"), std::string::npos);
    EXPECT_EQ(parts[1].data, *kpar.kpar_bytes);

    const auto messages = logger->messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "  Publishing acme-corp/kernel-data-type-library v1.0.0 to " + index),
              messages.end());
    const std::string upload = server.url("/api/v1/upload");
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        fmt::format("publish response: request URL `{0}`, final URL `{0}`, status 201", upload)),
              messages.end());
    expect_no_secret_logged();
}

// A token that would break the header apart is refused before anything is sent.
TEST_F(PublishUploadTest, ATokenWithALineBreakIsNeverSent) {
    HttpFixture server({upload_route(201)});
    auto response = operations::upload_request_multipart(client, server.url("/api/v1/upload"), "tok\r\nX-Injected: 1",
                                                   kpar.metadata_json, kpar.kpar_bytes);
    ASSERT_FALSE(response.has_value());
    EXPECT_EQ(response.error().kind(), platform::http::HttpError::Kind::Build);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(PublishUploadTest, AnswersOtherThan200And201AreFailuresWithTheIndexMessage) {
    const UploadCredential env{std::string(kEnvToken), {CredentialProvenance::Kind::Env, "PROD"}};
    const UploadCredential stored{"stored-token", {CredentialProvenance::Kind::Stored, "https://index.example/"}};
    const UploadCredential trusted{std::string(kPublishToken), {CredentialProvenance::Kind::TrustedPublishing, ""}};
    struct Case {
        int status;
        std::string body;
        const UploadCredential* credential;
        std::string message; // empty for success
    };
    const Case cases[] = {
        {200, "updated", &env, ""},
        {202, "queued", &env, "server error (202): queued"},
        {400, R"({"error": "metadata does not match the archive"})", &env,
         "bad request: metadata does not match the archive"},
        {404, " \n\t", &env, "publish endpoint not found: no error details provided"},
        {409, R"({"error": "version 1.0.0 exists"})", &env,
         "conflict: package version already exists: version 1.0.0 exists"},
        {500, "", &env, "server error (500): no error details provided"},
        {403, R"({"error": "token scope"})", &env,
         "authorization failed (HTTP 403): token scope\nthe publish credential came from `BUNDRA_CRED_PROD`; unset it "
         "or "
         "rotate\n`BUNDRA_CRED_PROD_BEARER_TOKEN` (environment credentials take precedence\nover stored credentials, "
         "so "
         "re-authenticating alone cannot replace it)\na token for a different project or account cannot publish here"},
        {401, "nope", &stored,
         "authentication failed (HTTP 401): nope\nthe publish credential came from the stored credential for "
         "`https://index.example/`"},
        {401, "nope", &trusted, "authentication failed: nope"},
    };
    // One server; case i answers under the API root `/case<i>/`.
    std::vector<Route> routes;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        routes.push_back(upload_route(cases[i].status, cases[i].body, fmt::format("case{}", i)));
    HttpFixture server(routes);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const Url api_root = Url::parse(server.url(fmt::format("/case{}/", i))).value();
        // The index as the user named it shows in the progress line, never with its password.
        auto result = publish_upload(kpar, "https://me:hunter2@index.example/", api_root, *c.credential, client);
        if (c.message.empty()) {
            ASSERT_TRUE(result.has_value()) << c.status;
            EXPECT_FALSE(result->created);
            EXPECT_EQ(result->body, c.body);
            continue;
        }
        ASSERT_FALSE(result.has_value()) << c.status;
        EXPECT_EQ(result.error().message(), c.message);
    }
    expect_no_secret_logged();
}

TEST_F(PublishUploadTest, AStoredCredentialIsSentUpToAnHourAfterItsExpiry) {
    const platform::time::Instant now{1'750'000'000, 0};
    HttpFixture server({upload_route(201)});
    const Url api_root = Url::parse(server.url("/api/")).value();
    for (const int minutes : {59, 61}) {
        const UploadCredential stored{"stored-token",
                                      {CredentialProvenance::Kind::Stored, "https://index.example/"},
                                      platform::time::Instant{now.seconds - minutes * 60, 0}};
        auto result = publish_upload(kpar, "idx", api_root, stored, client, now);
        if (minutes == 59) {
            EXPECT_TRUE(result.has_value());
            EXPECT_EQ(server.requests().size(), 1u);
            continue;
        }
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().message(),
                  "the stored credential for `https://index.example/` expired at 2025-06-15 14:05:40 UTC, so publish "
                  "stopped\nbefore uploading (a matching `BUNDRA_CRED_*` environment credential would take\nprecedence "
                  "instead)");
        EXPECT_EQ(server.requests().size(), 1u) << "nothing more was sent";
    }
}

TEST_F(PublishUploadTest, TheModeDecidesBetweenTrustedPublishingAndConfiguredCredentials) {
    struct Case {
        std::string name;
        operations::TrustedPublishingMode mode;
        operations::CiOidcEnvironment ci;
        bool with_env_credentials;
        std::string authorization; // of the upload; empty when the command fails before it
        std::string message;
    };
    using Mode = operations::TrustedPublishingMode;
    const operations::CiOidcEnvironment half_github{std::nullopt, "https://actions.example/oidc", std::nullopt};
    const operations::CiOidcEnvironment gitlab{std::nullopt, std::nullopt, std::string(kOidcToken)};
    const operations::CiOidcEnvironment both{"rt", "https://actions.example/oidc", std::string(kOidcToken)};
    const std::string bearer = "Bearer " + std::string(kEnvToken);
    const Case cases[] = {
        {"auto ignores half a GitHub pair", Mode::Auto, half_github, true, bearer, ""},
        {"auto exchanges the GitLab token", Mode::Auto, gitlab, true, "Bearer " + std::string(kPublishToken), ""},
        {"always without a CI system", Mode::Always, half_github, true, "",
         "trusted publishing provider `github` requires environment variable\n`ACTIONS_ID_TOKEN_REQUEST_TOKEN`"},
        {"auto with two CI systems", Mode::Auto, both, true, "",
         "multiple trusted publishing CI environments detected;\nunset either the GitHub Actions OIDC variables or "
         "`GITLAB_OIDC_TOKEN`"},
        {"never without credentials", Mode::Never, gitlab, false, "",
         "no bearer token credentials configured for publish URL `{upload}`;\nset `BUNDRA_CRED_<X>` and "
         "`BUNDRA_CRED_<X>_BEARER_TOKEN` with a matching URL pattern"},
    };
    // One server; case i publishes under the API root `/case<i>/`.
    std::vector<Route> routes;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        routes.push_back(upload_route(201, "", fmt::format("case{}", i)));
        routes.push_back({.path = fmt::format("/case{}/v1/oidc/token", i),
                          .method = "POST",
                          .body = fmt::format(R"({{"token": "{}"}})", kPublishToken)});
    }
    HttpFixture server(routes);
    const auto env = env_credentials(server);
    const auth::GlobCredentials<auth::BearerCredential> none{};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string api = fmt::format("/case{}/", i);
        PublishCredentialSources sources{c.mode, c.ci, c.with_env_credentials ? &env : &none, nullptr};
        auto result = publish_to_api_root(kpar, "idx", Url::parse(server.url(api)).value(), sources, client);
        std::vector<HttpFixture::LoggedRequest> requests;
        for (auto& request : server.requests()) {
            if (request.path.starts_with(api)) requests.push_back(std::move(request));
        }
        if (c.message.empty()) {
            ASSERT_TRUE(result.has_value()) << c.name << ": " << result.error().message();
            ASSERT_FALSE(requests.empty());
            EXPECT_EQ(requests.back().path, api + "v1/upload") << c.name;
            EXPECT_EQ(requests.back().header("Authorization"), c.authorization) << c.name;
            continue;
        }
        ASSERT_FALSE(result.has_value()) << c.name;
        std::string expected = c.message;
        if (const auto at = expected.find("{upload}"); at != std::string::npos)
            expected.replace(at, 8, server.url(api + "v1/upload"));
        EXPECT_EQ(result.error().message(), expected) << c.name;
        EXPECT_TRUE(requests.empty()) << c.name;
    }
    expect_no_secret_logged();
}

TEST_F(PublishUploadTest, TheApiRootDecidesWhereTheUploadGoesAndWhetherItMayCarryAToken) {
    EXPECT_EQ(upload_url(Url::parse("https://index.example/api").value()).href(), "https://index.example/v1/upload");
    EXPECT_EQ(upload_url(Url::parse("https://index.example/api/").value()).href(),
              "https://index.example/api/v1/upload");

    HttpFixture server({upload_route(201)});
    const auto env = env_credentials(server);
    const PublishCredentialSources sources{operations::TrustedPublishingMode::Never, {}, &env, nullptr};
    const auto with_query =
        publish_to_api_root(kpar, "idx", Url::parse(server.url("/api/?x=1")).value(), sources, client);
    ASSERT_FALSE(with_query.has_value());
    EXPECT_EQ(with_query.error().message(),
              fmt::format("invalid api_root URL `{}` for publish: URL must not include a query component",
                          server.url("/api/?x=1")));

    // A token never travels in the clear to another host.
    const UploadCredential credential{std::string(kEnvToken), {CredentialProvenance::Kind::Env, "PROD"}};
    const auto plain =
        publish_upload(kpar, "idx", Url::parse("http://index.example.invalid/api/").value(), credential, client);
    ASSERT_FALSE(plain.has_value());
    EXPECT_TRUE(std::holds_alternative<PublishError::Http>(plain.error().variant()));
    EXPECT_TRUE(plain.error().message().starts_with("HTTP request failed: ")) << plain.error().message();
    EXPECT_TRUE(server.requests().empty());
    expect_no_secret_logged();
}

} // namespace
} // namespace bundra::operations
