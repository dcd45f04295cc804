/*
 * Reads the credential blob under a shared lock and turns its records into URL matchers.
 * `load_stored_credentials` runs the locked read first and passes the records to
 * `stored_credential_matchers`; a failed read is logged and gives empty matchers.
 */
#include "core/auth/stored_credentials.hpp"

#include "core/auth/credential_keyring.hpp"
#include "core/auth/credential_store_lock.hpp"
#include "core/auth/log_targets.hpp"

#include "platform/log/logger.hpp"

namespace bundra::auth {

StoredCredentialMatchers stored_credential_matchers(const std::vector<CredentialRecord>& records) {
    StoredCredentialMatchers matchers;
    for (const auto& record : records) {
        // Made once per record, outside the glob loop, so that the copies below share one
        // `expiry_warned` flag.
        const StoredCredential credential{record.expires_at, record.key, record.secret};
        for (const auto& glob : record.globs) {
            // Compiled alone first, so an invalid glob costs only itself and not the whole set.
            if (auto compiled = GlobSet::build(std::span(&glob, 1)); !compiled) {
                platform::log::warn(log_targets::auth,
                                    "ignoring invalid stored credential URL pattern `{}` for `{}`:\n{}", glob,
                                    record.key, compiled.error().message());
                continue;
            }
            // Both lists grow together, so one index names a pattern and its credential: a record
            // with two globs and one with a single glob give three entries, the first two with the
            // same secret.
            matchers.patterns.push_back(glob);
            matchers.credentials.push_back(credential);
        }
    }
    auto set = GlobSet::build(matchers.patterns);
    if (!set) {
        platform::log::warn(
            log_targets::auth,
            "could not build stored credential URL patterns: {};\ncontinuing without stored credentials",
            set.error().message());
        return {};
    }
    matchers.set = std::move(*set);
    return matchers;
}

std::expected<CredentialBlob, CredentialStoreError> read_credential_store_locked(const CredentialStore& store) {
    auto lock = lock_credential_store(store, LockMode::Shared);
    if (!lock) return std::unexpected(lock.error());
    // The result is held until after the unlock, so a read that returns an error releases the lock
    // too.
    auto blob = read_credential_blob();
    unlock_credential_store(std::move(*lock));
    return blob;
}

StoredCredentialMatchers load_stored_credentials(const CredentialStore& store) {
    auto blob = read_credential_store_locked(store);
    if (blob) return stored_credential_matchers(blob->credentials);
    const CredentialStoreError& error = blob.error();
    if (error.kind() == CredentialStoreError::Kind::BackendAbsent) {
        platform::log::debug(log_targets::auth, "no OS keyring backend ({});\nusing `BUNDRA_CRED_*` credentials only",
                             error.cause() ? error.cause()->message() : std::string());
    } else {
        platform::log::warn(log_targets::auth, "could not read stored credentials: {}", error.message());
    }
    return {};
}

} // namespace bundra::auth
