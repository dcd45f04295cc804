/*
 * Asks an index which identity a credential stands for. The environment credentials and the stored
 * records are combined into a policy, which is used to discover the index's API root and so the
 * whoami URL. One bearer credential is then selected for that URL, and a single request with its
 * token gives a `WhoamiOutcome`, which decides both the text and the success of the command. The
 * order is fixed: selection needs the URL, and the URL needs the policy.
 */
#include "cli/commands/auth/auth_command.hpp"
#include "cli/commands/command_error.hpp"
#include "cli/commands/log_targets.hpp"

#include "cli/commands/auth/default_auth_index.hpp"
#include "cli/commands/auth/expiry_suffix.hpp"
#include "cli/commands/auth/keyring_failures.hpp"
#include "cli/output/stdout_print.hpp"
#include "cli/output/terminal_styles.hpp"
#include "core/auth/auth_policy.hpp"
#include "core/auth/bearer_selection.hpp"
#include "core/auth/cred_env.hpp"
#include "core/auth/stored_credentials.hpp"
#include "core/index/index_discovery.hpp"
#include "core/operations/auth/index_credential_key.hpp"
#include "core/operations/auth/probe_request.hpp"
#include "core/operations/auth/probe_response.hpp"
#include "core/operations/auth/whoami_identity.hpp"
#include "core/project/auth_fetcher.hpp"

#include "platform/log/logger.hpp"
#include "platform/text/control_escape.hpp"
#include "platform/time/time_format.hpp"

#include <fmt/format.h>

#include <span>

namespace bundra::cli {

namespace {

// The environment credentials without the consistency checks: a NAME whose pattern does not
// compile is skipped, incomplete ones give what they have.
auth::GlobCredentialList lenient_env_credentials() {
    const auth::CredEnvTable table = auth::scan_cred_env_vars();
    auth::GlobCredentialList list;
    for (const auto& [name, pattern] : table.url) {
        // Each pattern is compiled alone, as a span of one element, so a bad one costs only its
        // own NAME. Left in the list, it would make the build of the combined set fail for all of
        // them.
        if (!auth::GlobSet::build(std::span(&pattern, 1))) {
            platform::log::debug(log_targets::auth, "skipping BUNDRA_CRED_{}: invalid URL glob pattern", name);
            continue;
        }
        const auto user = table.basic_user.find(name);
        const auto pass = table.basic_pass.find(name);
        // Basic credentials need both halves; a user without a password, or the reverse, adds
        // nothing. The bearer test below is independent, so one NAME can add a basic and a bearer
        // entry.
        if (user != table.basic_user.end() && pass != table.basic_pass.end())
            auth::auth_policy_push_basic(list, pattern, user->second, pass->second);
        if (const auto token = table.bearer_token.find(name); token != table.bearer_token.end())
            auth::auth_policy_push_bearer(list, pattern, token->second, name);
    }
    return list;
}

std::expected<std::vector<auth::CredentialRecord>, platform::ErrorPtr> stored_records() {
    auto store = auth::open_credential_store();
    if (!store)
        return command_failure("could not open the credential store",
                               platform::make_error<auth::CredentialStoreError>(store.error()));
    auto blob = auth::read_credential_store_locked(*store);
    if (blob) return std::move(blob->credentials);
    const auth::CredentialStoreError& error = blob.error();
    // A host without a keyring simply has no stored records, and the environment credentials can
    // still answer. A denied keyring is an error instead, since its records are unknown.
    if (error.kind() == auth::CredentialStoreError::Kind::BackendAbsent) return std::vector<auth::CredentialRecord>{};
    if (error.kind() == auth::CredentialStoreError::Kind::BackendDenied) return keyring_denied_failure(error);
    return command_failure_from(error);
}

// The outcome of the one request.
struct WhoamiOutcome {
    // `Identity` and `Unreadable` both stand for HTTP 200, with and without a body that could be
    // parsed. `Rejected` is HTTP 401, and `Failed` covers everything else, including a request
    // that got no response.
    enum class Kind { Identity, Unreadable, Rejected, Failed };
    Kind kind = Kind::Failed;
    // Filled only for `Identity`; the caller dereferences it on the strength of `kind` alone.
    std::optional<operations::WhoamiIdentity> identity{};
    // Filled only for `Failed`, as the end of the error message; the other kinds have fixed texts.
    std::string reason{};
};

// Makes one request with a probe client of its own, not the run's client, and folds each result
// into an outcome, so the caller has no error path besides `kind`.
WhoamiOutcome ask_whoami(const std::string& url, const std::string& token) {
    using Kind = WhoamiOutcome::Kind;
    auto client = operations::build_probe_client();
    if (!client) return {Kind::Failed, {}, fmt::format("could not build the probe HTTP client: {}", client.error().message())};
    auto response = operations::send_probe_request(*client, platform::http::Method::Get, url, token);
    if (!response) return {Kind::Failed, {}, response.error()};
    const int status = response->status;
    if (status == 200) {
        auto identity = operations::fetch_whoami(*response);
        // Braced initialisers are evaluated from left to right, so `identity` is tested before it
        // is moved.
        return {identity ? Kind::Identity : Kind::Unreadable, std::move(identity), {}};
    }
    if (status == 401) return {Kind::Rejected, {}, {}};
    // A redirect is reported with its target, and the token is not sent on to it. The target is
    // the server's text, so its control characters are escaped before it reaches the terminal.
    if (status >= 300 && status <= 399)
        return {Kind::Failed, {},
                fmt::format("redirected to `{}`; whoami does not follow redirects",
                            platform::text::escape_control_characters(operations::location_header_text(*response)))};
    if (status == 429) return {Kind::Failed, {}, "rate limited (HTTP 429)"};
    // Other 2xx codes end here as well: a 204 gives `unexpected status 204`, as only 200 is taken
    // to carry an identity.
    return {Kind::Failed, {}, fmt::format("unexpected status {}", status)};
}

// The server's texts are shown with their control characters escaped: an answer cannot forge a
// line or send the terminal a command.
std::string identity_text(const operations::WhoamiIdentity& identity) {
    using platform::text::escape_control_characters;
    std::string text = fmt::format("{} {} {}\n", header_verb("Subject"),
                                   escape_control_characters(identity.subject.type),
                                   escape_control_characters(identity.subject.name));
    if (identity.token.name)
        text += fmt::format("{} {}\n", header_verb("Token name"), escape_control_characters(*identity.token.name));
    if (identity.token.prefix)
        text += fmt::format("{} {}\n", header_verb("Token prefix"), escape_control_characters(*identity.token.prefix));
    if (const auto& expiry = identity.token.expires_at) {
        const platform::time::Instant now = platform::time::Instant::now();
        // The division drops the fraction towards zero: 36 hours ahead is 129600 / 86400 = 1 day,
        // and 36 hours ago is -1. Less than a day either way gives 0, so the suffix also needs the
        // separate flag that tells whether the expiry has passed.
        const std::int64_t days = (expiry->seconds - now.seconds) / 86400;
        text += fmt::format("{} {}{}\n", header_verb("Expires"), platform::time::format_utc_timestamp(*expiry),
                            expiry_suffix(*expiry < now, true, days));
    }
    return text;
}

// The whoami URL under the API root the index advertises.
std::expected<std::string, platform::ErrorPtr> whoami_url(const operations::IndexCredentialKey& key,
                                                          const auth::SharedAuthPolicy& policy,
                                                          const platform::http::Client& client) {
    // Discovery runs under the policy, so an index that demands credentials for its own documents
    // can still be asked for its API root.
    const project::AuthFetcher fetcher(policy, client);
    auto endpoints = index::discover_index_endpoints(fetcher, key.location);
    if (!endpoints)
        return command_failure_from(
            auth::AuthError(auth::AuthError::WhoamiDiscoveryFailed{key.key, platform::format_error_chain(endpoints.error())}));
    // An index that answers but advertises no API gets an error of its own, apart from a discovery
    // that failed.
    if (!endpoints->api_root) return command_failure_from(auth::AuthError(auth::AuthError::NoAdvertisedApi{key.key}));
    auto url = endpoints->api_root->join("v1/whoami");
    if (!url)
        return command_failure_from(auth::AuthError(auth::AuthError::WhoamiDiscoveryFailed{
            key.key, fmt::format("could not build the whoami URL: {}", url.error().message())}));
    return url->href();
}

} // namespace

CliResult auth_whoami_command(const AuthWhoami& args, const config::Config& config, const operations::RunResources& resources) {
    const platform::http::Client& client = resources.http;
    auto index = auth_index_or_default(args.index_url, config);
    if (!index) return command_failure_from(index.error());
    auto key = operations::credential_key_for_index_url(*index);
    if (!key) return command_failure_from(key.error());
    print_stdout(fmt::format("{} identity on index `{}`\n", header_verb("Checking"), key->key));

    auto env = auth::build_url_glob_set(lenient_env_credentials());
    // The bearer list is built from the glob set while `env` still holds it; the set is moved into
    // the policy further down. A failure of either step ends up in `bearer`, so one test covers
    // both.
    auto bearer = env ? auth::build_glob_credentials(*env) : std::unexpected(env.error());
    if (!bearer)
        return command_failure("could not compile `BUNDRA_CRED_*` URL patterns",
                               platform::make_error<auth::GlobError>(bearer.error()));
    auto records = stored_records();
    if (!records) return std::unexpected(records.error());
    // The policy takes the glob set but only reads the records, which are needed again when the
    // credential is selected.
    const auto policy =
        std::make_shared<const auth::AuthPolicy>(std::move(*env), auth::stored_credential_matchers(*records));
    auto url = whoami_url(*key, policy, client);
    if (!url) return std::unexpected(url.error());

    // The choice is made for the whoami URL, not the index URL, since the API root may lie
    // elsewhere and be covered by other patterns. The key of the index is passed along as well.
    auto credential = auth::select_whoami_credential(*bearer, *records, *url, key->key);
    if (!credential) {
        // Only the case of no credential at all gets the login hint; other selection errors are
        // passed on with their own message.
        if (credential.error().kind() == auth::WhoamiCredentialError::Kind::NoWhoamiCredential)
            return command_failure(fmt::format("{}\nrun `bundra auth login {}` to store a credential;\nin CI, set "
                                               "`BUNDRA_CRED_*` environment variables instead",
                                               credential.error().message(), key->key));
        return command_failure_from(credential.error());
    }
    // The request is made before the credential is named, but its result is only looked at
    // afterwards, so the `Using` line appears for failures too.
    const WhoamiOutcome outcome = ask_whoami(*url, credential->token);
    // The origin decides how `name` reads: a stored credential is named by its key, one from the
    // environment by the NAME part of its variable.
    const bool stored = credential->origin == auth::CredentialOrigin::Stored;
    print_stdout(stored ? fmt::format("{} stored credential for `{}`\n", header_verb("Using"), credential->name)
                        : fmt::format("{} credential from `BUNDRA_CRED_{}`\n", header_verb("Using"), credential->name));
    switch (outcome.kind) {
    case WhoamiOutcome::Kind::Identity: print_stdout(identity_text(*outcome.identity)); return {};
    // The index answered 200, so the credential works; the command succeeds although there is no
    // identity to show.
    case WhoamiOutcome::Kind::Unreadable:
        print_stdout("The credential was accepted, but the identity response\ncould not be parsed.\n");
        return {};
    case WhoamiOutcome::Kind::Rejected:
        return command_failure(fmt::format(
            "the index API (`{}`) rejected the credential (HTTP 401); {}", *url,
            stored ? fmt::format("re-run `bundra auth login {}`", credential->name)
                   : fmt::format("rotate or unset `BUNDRA_CRED_{}_BEARER_TOKEN`", credential->name)));
    // Leaves the switch for the common failure below, the one place where `reason` is shown.
    case WhoamiOutcome::Kind::Failed: break;
    }
    return command_failure(fmt::format("could not get an identity from the index API (`{}`): {}", *url, outcome.reason));
}

} // namespace bundra::cli
