#pragma once

#include "core/auth/credential_blob.hpp"
#include "core/auth/credential_store_error.hpp"

#include "platform/keyring/keyring_failure.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace bundra::auth {

// The one keyring entry that holds every stored credential of the user.
inline constexpr std::string_view credential_keyring_service = "bundra";
inline constexpr std::string_view credential_keyring_user = "credentials";

// These go to the process's keyring (platform::keyring::default_backend()) afresh on every
// call and take no lock: callers that change the blob hold the store's lock.

// Nothing when there is no entry.
std::expected<std::optional<std::string>, CredentialStoreError> credential_keyring_get();
// Creates or replaces the entry.
std::expected<void, CredentialStoreError> credential_keyring_set(std::string_view text);
// A missing entry counts as deleted.
std::expected<void, CredentialStoreError> credential_keyring_delete();

// No entry reads as the empty blob; any text, the empty text included, must parse.
std::expected<CredentialBlob, CredentialStoreError> read_credential_blob();
// A blob with no records and no kept top-level keys removes the entry instead.
std::expected<void, CredentialStoreError> write_credential_blob(const CredentialBlob& blob);

CredentialStoreError keyring_error_to_store_error(const platform::keyring::KeyringFailure& failure);

} // namespace bundra::auth
