/*
 * Drives the login, status, whoami and logout commands through their functions, with a local HTTP
 * server as the index and an in-memory keyring as the credential store. Tokens come in through a
 * replaced standard input, and results are read from captured output, captured log messages and
 * the stored credential blob. The fixture installs the keyring and the logger before a test body
 * runs and checks afterwards that the token was not logged. Two small text helpers, for expiry and
 * for a full store, are tested directly at the end.
 */
#include "cli/commands/auth/auth_command.hpp"
#include "cli/commands/auth/expiry_suffix.hpp"
#include "cli/commands/auth/store_full_message.hpp"
#include "cli/commands/auth/token_input.hpp"
#include "cli/output/terminal_styles.hpp"

#include "core/auth/credential_keyring.hpp"
#include "platform/fs/temp_dir.hpp"
#include "platform/keyring/default_backend.hpp"
#include "platform/keyring/memory_backend.hpp"
#include "platform/log/capture_logger.hpp"
#include "platform/log/style.hpp"
#include "tests/support/http_fixture.hpp"

#include "child_process.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace bundra::cli {
namespace {

using test_support::HttpFixture;

// The full token is searched for in output and logs, so it has to be a string that no ordinary
// message contains.
constexpr const char* kToken = "bt_secret_token_value";
const std::string kBearer = std::string("Bearer ") + kToken;

// Standard input replaced by `text` for as long as the value lives.
class StdinText {
public:
    // The whole text is written before anything reads it, so it must fit in the pipe's buffer. The
    // write end is then closed, which lets a reader reach end of file instead of waiting for more.
    explicit StdinText(const std::string& text) {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        EXPECT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(fds[1]);
        // Keeps a duplicate of the real standard input, because dup2 closes the descriptor it
        // replaces.
        saved_ = ::dup(STDIN_FILENO);
        ::dup2(fds[0], STDIN_FILENO);
        ::close(fds[0]);
    }
    // Puts the real standard input back, which also drops the last descriptor of the pipe's read
    // end.
    ~StdinText() {
        ::dup2(saved_, STDIN_FILENO);
        ::close(saved_);
    }

private:
    int saved_ = -1;
};

// A success gives a fixed text that no expected error equals, so a comparison with an error
// message fails readably instead of dereferencing a missing error.
std::string failure_text(const CliResult& result) {
    return result ? std::string("(success)") : platform::format_error_chain(*result.error());
}

// Members are built from top to bottom and destroyed in reverse, so the keyring and the logger
// exist before the scoped objects that install them and outlive those scopes.
class AuthCommandsTest : public ::testing::Test {
protected:
    // Keeps the commands away from the real data folder and from index or store settings inherited
    // from the shell that started the tests.
    void SetUp() override {
        ::setenv("XDG_DATA_HOME", dir_.path().c_str(), 1);
        ::unsetenv("BUNDRA_DEFAULT_INDEX");
        ::unsetenv("BUNDRA_TEST_CREDENTIAL_STORE");
    }
    // The environment belongs to the process, so credential variables left by one test would
    // change the outcome of the next.
    void TearDown() override {
        for (const char* name : {"BUNDRA_CRED_W", "BUNDRA_CRED_W_BEARER_TOKEN", "BUNDRA_CRED_X",
                                 "BUNDRA_CRED_X_BEARER_TOKEN", "BUNDRA_CRED_Z", "BUNDRA_CRED_Z_BEARER_TOKEN"})
            ::unsetenv(name);
        // Runs after every test of the fixture. With the logger at trace level, this covers
        // debugging messages as well as those a user normally sees.
        for (const std::string& record : logger_->messages()) EXPECT_EQ(record.find(kToken), std::string::npos);
    }

    // Runs `body`, returning what it printed to standard output.
    template <class F>
    std::string stdout_of(F&& body) {
        ::testing::internal::CaptureStdout();
        // Captures must not be nested: GoogleTest allows one capture of standard output at a time,
        // so `body` may not call this function again.
        body();
        return ::testing::internal::GetCapturedStdout();
    }

    platform::fs::TempDir dir_ = platform::fs::TempDir::create().value();
    std::shared_ptr<platform::keyring::MemoryBackend> keyring_ = std::make_shared<platform::keyring::MemoryBackend>();
    platform::keyring::ScopedBackendForTesting keyring_scope_{keyring_};
    std::shared_ptr<platform::log::CaptureLogger> logger_ = std::make_shared<platform::log::CaptureLogger>();
    platform::log::ScopedLoggerForTesting logger_scope_{logger_, platform::log::LevelFilter::Trace};
    operations::RunResources resources_{platform::http::build_http_client().value(), project::make_runtime(), nullptr};
    config::Config config_;
};

// The index's answer about the token's owner. The name, prefix and expiry below reappear in the
// expected whoami output.
const std::string kWhoami = R"({"subject": {"type": "user", "name": "ann"},
    "token": {"name": "laptop", "prefix": "bt_", "expires_at": "2031-05-01T00:00:00Z"}})";

TEST_F(AuthCommandsTest, LoginStatusWhoamiLogout) {
    // Paths that need a token are listed twice: first with the expected bearer header, then
    // without it and with status 401. A request with the right token gets the body and another one
    // is refused. The configuration file moves the API to /api/, away from the index's own /idx/
    // path.
    HttpFixture server({{.path = "/idx/bundra-index-config.json", .body = R"({"api_root": "http://127.0.0.1:{port}/api/"})"},
                        {.path = "/idx/index.json", .body = "{}", .authorization = kBearer},
                        {.path = "/idx/index.json", .status = 401},
                        {.path = "/api/v1/whoami", .body = kWhoami, .authorization = kBearer},
                        {.path = "/api/v1/whoami", .status = 401}});
    const std::string index = server.url("/idx/");
    CliResult result;
    std::string out = stdout_of([&] {
        // The token ends with a Windows line ending, and the secret read back below must equal the
        // token without it.
        StdinText input(std::string(kToken) + "\r\n");
        result = auth_login_command(AuthLogin{index, true}, config_, resources_);
    });
    ASSERT_TRUE(result.has_value()) << failure_text(result);
    EXPECT_EQ(out, "  Logging in to index `" + index + "`\n");
    const auto messages = logger_->messages();
    // The stored-credential message goes to the log, not to standard output, which holds just the
    // "Logging in" line. "read, api" means that both the index file and the whoami endpoint
    // accepted the token.
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "      Stored credential for `" + index + "` (validated (read, api))"),
              messages.end());
    // Reads the secret back from the store itself, since the printed messages say nothing about
    // its value.
    EXPECT_EQ(auth::read_credential_blob().value().credentials.at(0).secret, kToken);

    out = stdout_of([&] { result = auth_status_command(config_); });
    ASSERT_TRUE(result.has_value()) << failure_text(result);
    // Status takes no HTTP resources, so what it shows, including the subject "user ann", was kept
    // from the login.
    EXPECT_NE(out.find("      Stored " + index + "  validated (read, api)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("             subject: user ann\n"), std::string::npos) << out;
    EXPECT_EQ(out.find(kToken), std::string::npos);

    out = stdout_of([&] { result = auth_whoami_command(AuthWhoami{index}, config_, resources_); });
    ASSERT_TRUE(result.has_value()) << failure_text(result);
    // The match stops at "expires in " because the remaining time depends on the day the test
    // runs.
    EXPECT_NE(out.find("       Using stored credential for `" + index + "`\n     Subject user ann\n  Token name "
                       "laptop\nToken prefix bt_\n     Expires 2031-05-01 00:00:00 UTC (expires in "),
              std::string::npos)
        << out;

    out = stdout_of([&] { result = auth_logout_command(AuthLogout{index}, config_); });
    ASSERT_TRUE(result.has_value()) << failure_text(result);
    EXPECT_TRUE(auth::read_credential_blob().value().credentials.empty());
    // With the login removed and the credential variables not yet set, status reports that nothing
    // is configured, which confirms the logout from the user's side.
    out = stdout_of([&] { result = auth_status_command(config_); });
    EXPECT_EQ(out, "No credentials configured (no stored credentials, no `BUNDRA_CRED_*` variables).\n");

    // Without a login, an environment token is the credential; its rejection names the variable.
    ::setenv("BUNDRA_CRED_X", (server.url("/") + "**").c_str(), 1);
    ::setenv("BUNDRA_CRED_X_BEARER_TOKEN", "other", 1);
    // The pattern ends in ** and so covers both /idx/ and /api/ on this server. The token "other"
    // does not match the expected header, so the 401 route answers, and the advice names the token
    // variable rather than the pattern variable.
    out = stdout_of([&] { result = auth_whoami_command(AuthWhoami{index}, config_, resources_); });
    EXPECT_EQ(failure_text(result), "the index API (`" + server.url("/api/v1/whoami") +
                                        "`) rejected the credential (HTTP 401); rotate or unset "
                                        "`BUNDRA_CRED_X_BEARER_TOKEN`");
    EXPECT_NE(out.find("Using credential from `BUNDRA_CRED_X`"), std::string::npos);
}

TEST_F(AuthCommandsTest, LoginFailuresBeforeTheStoreIsTouched) {
    // One line ending is taken off the input: "\n" becomes empty, while "a\n\n" still holds a
    // break and is refused, as is "a\nb\n". The byte 0xff can never occur in UTF-8, so the last
    // case fails while the text is being read.
    const std::pair<std::string, std::string> cases[] = {
        {"", "empty token; nothing was stored"},
        {"\n", "empty token; nothing was stored"},
        {"a\nb\n", "the token read from stdin holds a line break; nothing was stored"},
        {"a\n\n", "the token read from stdin holds a line break; nothing was stored"},
        {"\xff\n", "could not read the token from stdin  caused by: stream did not contain valid UTF-8\n"},
    };
    for (const auto& [input, message] : cases) {
        CliResult result;
        // The printed text is captured and dropped, because these cases are about the error alone.
        stdout_of([&] {
            StdinText stdin_text(input);
            result = auth_login_command(AuthLogin{"https://index.example/", true}, config_, resources_);
        });
        EXPECT_EQ(failure_text(result), message);
    }
    // The keyring is shared by all the cases above, so one check at the end covers every refused
    // input.
    EXPECT_EQ(keyring_->size(), 0u);
}

// Logging out where there is no login counts as success, so the command can be repeated. The
// warning is the last log message and points to the command that lists the exact keys.
TEST_F(AuthCommandsTest, LogoutOfAnUnknownIndexOnlyWarns) {
    CliResult result;
    const std::string out = stdout_of([&] { result = auth_logout_command(AuthLogout{"https://index.example/"}, config_); });
    EXPECT_TRUE(result.has_value()) << failure_text(result);
    EXPECT_EQ(out, " Logging out from index `https://index.example/`\n");
    EXPECT_EQ(logger_->messages().back(), "no stored credential for `https://index.example/`; run `bundra auth status` "
                                          "to list the stored logins and their exact keys");
}

// An environment credential whose pattern matches a stored login's key is used instead of it:
// the login says which variables shadow it, in the warning style.
TEST_F(AuthCommandsTest, StatusNamesTheVariablesThatShadowALogin) {
    auth::CredentialBlob blob;
    blob.credentials.push_back(
        {.key = "https://a.example/idx/", .globs = {"https://a.example/idx/**"}, .secret = kToken});
    // No variable's pattern fits this host and path, so its entry has no "shadowed by" line. It is
    // also the one record with a validated surface.
    blob.credentials.push_back({.key = "https://b.example/",
                                .globs = {"https://b.example/**"},
                                .secret = kToken,
                                .validated = {auth::ValidatedSurface("read")}});
    // The pattern of BUNDRA_CRED_W would fit the host but asks for /idx/ in the path, which leaves
    // BUNDRA_CRED_Z alone.
    blob.credentials.push_back({.key = "https://c.example/", .globs = {"https://c.example/**"}, .secret = kToken});
    ASSERT_TRUE(auth::write_credential_blob(blob).has_value());
    ::setenv("BUNDRA_CRED_X", "https://a.example/**", 1);
    ::setenv("BUNDRA_CRED_X_BEARER_TOKEN", kToken, 1);
    ::setenv("BUNDRA_CRED_W", "https://*.example/idx/**", 1); // matches a's key only
    ::setenv("BUNDRA_CRED_W_BEARER_TOKEN", kToken, 1);
    ::setenv("BUNDRA_CRED_Z", "https://c.example/**", 1);
    ::setenv("BUNDRA_CRED_Z_BEARER_TOKEN", kToken, 1);

    // Styles are set once per process, so the command runs in a child, writing to its stderr.
    const testing::ChildOutcome child = testing::run_in_child([&] {
        ::setenv("BUNDRA_LOG_STYLE", "always", 1);
        // The style variable has to be set before this call, and standard output is then sent to
        // standard error because run_in_child captures that stream.
        set_cli_terminal_styles();
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        CliResult result = auth_status_command(config_);
        // A failure recorded by GoogleTest inside the child would be lost to the parent, so a
        // failed command is reported through the exit code.
        if (!result) ::_exit(3);
    });
    ASSERT_EQ(child.exit_code, 0);
    // Layout is compared without styles here. The raw text is checked separately below for the one
    // label whose style matters.
    EXPECT_EQ(platform::log::strip_styles(child.stderr_text),
              "      Stored https://a.example/idx/  not validated\n"
              "             covers: https://a.example/idx/**\n"
              "             shadowed by: BUNDRA_CRED_W, BUNDRA_CRED_X\n"
              "\n"
              "      Stored https://b.example/  validated (read)\n"
              "             covers: https://b.example/**\n"
              "\n"
              "      Stored https://c.example/  not validated\n"
              "             covers: https://c.example/**\n"
              "             shadowed by: BUNDRA_CRED_Z\n"
              "         Env BUNDRA_CRED_W  https://*.example/idx/**\n"
              "         Env BUNDRA_CRED_X  https://a.example/**\n"
              "         Env BUNDRA_CRED_Z  https://c.example/**\n");
    // Bold and yellow cover the label and end before the variable names, which are printed plain.
    EXPECT_NE(child.stderr_text.find("             \x1b[1m\x1b[33mshadowed by:\x1b[0m BUNDRA_CRED_W, BUNDRA_CRED_X\n"),
              std::string::npos)
        << child.stderr_text;
    EXPECT_EQ(child.stderr_text.find(kToken), std::string::npos);
}

TEST(AuthTexts, ExpirySuffixAndStoreFull) {
    EXPECT_EQ(expiry_suffix(false, false, 3), "");
    // Being expired wins over the number of days: 30 is ignored here. In the first case the second
    // argument is false, and its 3 days are not shown either.
    EXPECT_EQ(expiry_suffix(true, true, 30), " (expired)");
    EXPECT_EQ(expiry_suffix(false, true, 0), " (expires in less than a day)");
    EXPECT_EQ(expiry_suffix(false, true, 1), " (expires in 1 day)");
    EXPECT_EQ(expiry_suffix(false, true, 30), " (expires in 30 days)");
    const platform::time::Instant now{1'700'000'000, 0};
    // With no stored credentials there is nothing to suggest removing, so the message ends after
    // the size advice.
    EXPECT_EQ(store_full_message({}, now),
              "the token is too large for this platform's credential store\n(Windows ~2.5 KB limit); use a smaller "
              "token");
    // The expiry of 1,600,000,000 seconds lies before `now` at 1,700,000,000, so this record has
    // expired. The other record has no expiry time and must not be offered for removal.
    auth::CredentialRecord old{.key = "https://old.example/", .expires_at = platform::time::Instant{1'600'000'000, 0}};
    auth::CredentialRecord fresh{.key = "https://new.example/"};
    // The expected ending runs from the heading straight to the old key, so an entry for the other
    // record in between or after it would fail the check.
    EXPECT_TRUE(store_full_message({old, fresh}, now)
                    .ends_with("\nthese stored credentials have expired and are safe to remove:\n  bundra auth "
                               "logout https://old.example/"));
}

} // namespace
} // namespace bundra::cli
