/*
 * Removes the stored credential of one index. The index URL is turned into a credential key, and
 * the records with exactly that key are erased from the keyring blob in one locked read, change
 * and write. The command then reports the number removed: none is a warning and still a success,
 * while a keyring that is denied or absent is a failure with its own text.
 */
#include "cli/commands/auth/auth_command.hpp"
#include "cli/commands/command_error.hpp"
#include "cli/commands/log_targets.hpp"

#include "cli/commands/auth/default_auth_index.hpp"
#include "cli/commands/auth/keyring_failures.hpp"
#include "cli/output/stdout_print.hpp"
#include "cli/output/terminal_styles.hpp"
#include "core/auth/credential_keyring.hpp"
#include "core/auth/credential_store.hpp"
#include "core/auth/credential_store_lock.hpp"
#include "core/operations/auth/index_credential_key.hpp"

#include "platform/log/logger.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace bundra::cli {

namespace {

// Removes every record with the key under the store's exclusive lock; the number removed.
std::expected<std::size_t, auth::CredentialStoreError> remove_stored_login(const auth::CredentialStore& store,
                                                                          const std::string& key) {
    // The exclusive lock spans both the read and the write, so another process that takes the lock
    // cannot change the blob in between and have its change overwritten.
    auto lock = auth::lock_credential_store(store, auth::LockMode::Exclusive);
    if (!lock) return std::unexpected(lock.error());
    auto blob = auth::read_credential_blob();
    // Errors are kept in `removed` instead of being returned at once, so a failed read or write
    // still reaches the unlock below.
    std::expected<std::size_t, auth::CredentialStoreError> removed = 0;
    if (!blob) {
        removed = std::unexpected(blob.error());
    } else {
        removed = std::erase_if(blob->credentials, [&](const auth::CredentialRecord& r) { return r.key == key; });
        // With no matching record the blob is left as it is, and the count of 0 goes back to the
        // caller.
        if (*removed > 0) {
            if (auto written = auth::write_credential_blob(*blob); !written) removed = std::unexpected(written.error());
        }
    }
    auth::unlock_credential_store(std::move(*lock));
    return removed;
}

} // namespace

CliResult auth_logout_command(const AuthLogout& args, const config::Config& config) {
    auto index = auth_index_or_default(args.index_url, config);
    if (!index) return command_failure_from(index.error());
    auto key = operations::credential_key_for_index_url(*index);
    // A key error is held back for now: the heading falls back to the index URL as given, and a
    // store that cannot be opened is reported before the bad key is.
    print_stdout(fmt::format("{} from index `{}`\n", header_verb("Logging out"), key ? key->key : *index));
    auto store = auth::open_credential_store();
    if (!store)
        return command_failure("could not open the credential store",
                               platform::make_error<auth::CredentialStoreError>(store.error()));
    if (!key) return command_failure_from(key.error());

    auto removed = remove_stored_login(*store, key->key);
    if (!removed) {
        const auth::CredentialStoreError& error = removed.error();
        if (error.kind() == auth::CredentialStoreError::Kind::BackendDenied) return keyring_denied_failure(error);
        // Without a keyring nothing can have been stored on this host, so the text points to the
        // environment variables instead.
        if (error.kind() == auth::CredentialStoreError::Kind::BackendAbsent)
            return command_failure(fmt::format("no OS keyring backend is available ({}), so this host has no\n"
                                               "stored credentials; credentials here come from `BUNDRA_CRED_*`\n"
                                               "environment variables",
                                               keyring_backend_reason(error)));
        return command_failure_from(error);
    }
    // Keys are compared for exact equality, so a login stored under a slightly different key ends
    // up here too; hence the hint to list the exact keys.
    if (*removed == 0) {
        platform::log::warn(log_targets::auth,
                            "{}; run `bundra auth status` to list the stored logins and their exact keys",
                            auth::AuthError(auth::AuthError::NoStoredCredential{key->key}).message());
        return {};
    }
    platform::log::info(log_targets::auth, "{} stored credential for `{}`", header_verb("Removed"), key->key);
    return {};
}

} // namespace bundra::cli
