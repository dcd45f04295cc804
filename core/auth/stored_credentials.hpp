#pragma once

#include "core/auth/credential_blob.hpp"
#include "core/auth/credential_store.hpp"
#include "core/auth/glob_credentials.hpp"

#include "platform/time/instant.hpp"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bundra::auth {

// What a stored-credential matcher yields: the record's secret with what explains it.
struct StoredCredential {
    std::optional<platform::time::Instant> expires_at;
    std::string key;
    std::string secret;
    // One flag per record, shared by every entry made from it, so its expiry is warned once.
    std::shared_ptr<std::atomic<bool>> expiry_warned = std::make_shared<std::atomic<bool>>(false);
};

// One entry per usable glob of each record, in blob order, then glob order.
using StoredCredentialMatchers = GlobCredentials<StoredCredential>;

// Never fails: an invalid glob is skipped with a warning.
StoredCredentialMatchers stored_credential_matchers(const std::vector<CredentialRecord>& records);

// The blob, read under the shared lock.
std::expected<CredentialBlob, CredentialStoreError> read_credential_store_locked(const CredentialStore& store);

// Never fails: a store that cannot be read is logged and gives no matchers.
StoredCredentialMatchers load_stored_credentials(const CredentialStore& store);

} // namespace bundra::auth
