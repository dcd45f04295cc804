/*
 * Logs in to an index: it settles the index URL, derives the credential key from it, reads a
 * token, and hands both to the core operation that validates and stores them. The outcome then
 * goes to one of three reporters: stored, not stored for want of a keyring, or failed. Everything
 * that can be refused without the token is checked before it is asked for, and the credential
 * store is opened only once a non-empty token is in hand.
 */
#include "cli/commands/auth/auth_command.hpp"
#include "cli/commands/command_error.hpp"
#include "cli/commands/log_targets.hpp"

#include "cli/commands/auth/default_auth_index.hpp"
#include "cli/commands/auth/keyring_failures.hpp"
#include "cli/commands/auth/login_reporter.hpp"
#include "cli/commands/auth/store_full_message.hpp"
#include "cli/commands/auth/token_input.hpp"
#include "cli/output/stdout_print.hpp"
#include "cli/output/terminal_styles.hpp"
#include "core/auth/cred_env.hpp"
#include "core/auth/stored_credentials.hpp"
#include "core/operations/auth/login.hpp"

#include "platform/log/logger.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace bundra::cli {

namespace {

// An empty list means that no probe confirmed the token. Otherwise the names are joined, so two
// surfaces `a` and `b` give `validated (a, b)`.
std::string validation_note(const std::vector<auth::ProbeSurface>& validated) {
    if (validated.empty()) return "stored, not validated";
    std::vector<std::string_view> names;
    for (const auto surface : validated) names.push_back(auth::probe_surface_name(surface));
    return fmt::format("validated ({})", fmt::join(names, ", "));
}

CliResult report_stored(const operations::LoginStored& stored) {
    platform::log::info(log_targets::auth, "{} credential for `{}` ({})", header_verb("Stored"), stored.key,
                        validation_note(stored.validated));
    platform::log::info(log_targets::auth, "{} {}", header_verb("Covers"), fmt::join(stored.patterns, ", "));
    return {};
}

// Without a keyring the user can still authenticate through variables: one pair per pattern.
CliResult report_not_stored(const operations::LoginNotStored& outcome) {
    std::string text = fmt::format("No OS keyring backend is available ({}), so the credential\nwas not stored.\n"
                                   "To authenticate on this host, set these environment variables\ninstead, replacing "
                                   "`<token>` with the token you entered:\n",
                                   outcome.reason);
    const std::string name = auth::suggest_credential_env_var_names(outcome.key);
    // The first pattern uses the suggested name as it is and later ones get a suffix counted from
    // 2. With the name `X` and two patterns the variables are `BUNDRA_CRED_X` and
    // `BUNDRA_CRED_X_2`, each followed by its own `_BEARER_TOKEN` line.
    for (std::size_t i = 0; i < outcome.patterns.size(); ++i) {
        const std::string credential = i == 0 ? name : fmt::format("{}_{}", name, i + 1);
        text += fmt::format("  BUNDRA_CRED_{}={}\n  BUNDRA_CRED_{}_BEARER_TOKEN=<token>\n", credential,
                            outcome.patterns[i], credential);
    }
    // The instructions go to standard output, while the command still fails, so a script cannot
    // take the login for a stored one.
    print_stdout(text);
    return command_failure("credential not stored: no OS keyring backend on this host");
}

CliResult report_login_error(const auth::AuthError& error, const auth::CredentialStore& store) {
    // Only two kinds of store error get a text of their own, a denied keyring and a blob that is
    // too large; the rest fall through to the general conversion at the end.
    if (const auto* stored = std::get_if<auth::AuthError::Store>(&error.variant())) {
        if (stored->error.kind() == auth::CredentialStoreError::Kind::BackendDenied)
            return keyring_denied_failure(stored->error);
        if (stored->error.kind() == auth::CredentialStoreError::Kind::BlobTooLarge) {
            // The store is read again so that the message can be built from the records already in
            // it. If that read fails too, the list is empty and the size error is still the one
            // reported.
            auto blob = auth::read_credential_store_locked(store);
            const std::vector<auth::CredentialRecord> records =
                blob ? std::move(blob->credentials) : std::vector<auth::CredentialRecord>{};
            return command_failure(store_full_message(records, platform::time::Instant::now()));
        }
    }
    return command_failure_from(error);
}

} // namespace

CliResult auth_login_command(const AuthLogin& options, const config::Config& config, const operations::RunResources& resources) {
    auto index = auth_index_or_default(options.index_url, config);
    if (!index) return command_failure_from(index.error());
    auto key = operations::credential_key_for_index_url(*index);
    if (!key) return command_failure_from(key.error());
    print_stdout(fmt::format("{} to index `{}`\n", header_verb("Logging in"), key->key));
    // The warning comes before the token is read, so the user can still break off before entering
    // it.
    if (key->key.starts_with("http://"))
        platform::log::warn(log_targets::auth,
                            "`{}` uses an unencrypted (http) connection; the token will be\nsent in "
                            "cleartext. Prefer an https:// index.",
                            key->key);

    auto token = options.token_stdin ? read_token_from_stdin()
                                     : read_token_from_prompt(fmt::format("Enter token for `{}`:", key->key));
    if (!token) return std::unexpected(token.error());
    // An empty token ends the command here, before the store is opened or any request is made with
    // it.
    if (token->empty()) return command_failure("empty token; nothing was stored");

    auto store = auth::open_credential_store();
    if (!store)
        return command_failure("could not open the credential store",
                               platform::make_error<auth::CredentialStoreError>(store.error()));
    CliLoginReporter reporter(key->key);
    auto outcome = operations::login_validate_and_store(*store, *key, std::move(*token), resources.http, reporter);
    if (!outcome) return report_login_error(outcome.error(), *store);
    if (const auto* stored = std::get_if<operations::LoginStored>(&*outcome)) return report_stored(*stored);
    // The outcome holds one of two alternatives; with a third one, `std::get` would throw here.
    return report_not_stored(std::get<operations::LoginNotStored>(*outcome));
}

} // namespace bundra::cli
