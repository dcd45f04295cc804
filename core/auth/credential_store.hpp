#pragma once

#include "core/auth/credential_store_error.hpp"

#include <chrono>
#include <expected>
#include <string>

namespace bundra::auth {

// The settings of the credential store: the keyring entry (fixed) behind a lock file shared
// between processes. Shared between a policy and whoever reads the store for it.
struct CredentialStore {
    std::string lock_path;
    std::chrono::milliseconds lock_timeout{std::chrono::seconds(10)};
    std::chrono::milliseconds lock_poll_interval{100};
};

inline constexpr const char* test_credential_store_variable = "BUNDRA_TEST_CREDENTIAL_STORE";

// Touches neither the keyring nor the lock file. Refused while BUNDRA_TEST_CREDENTIAL_STORE is
// set (to anything, the empty value included).
std::expected<CredentialStore, CredentialStoreError> open_credential_store();

// `bundra/credentials.lock` in the per-user data directory ($XDG_DATA_HOME, else
// ~/.local/share), else `.bundra/credentials.lock` in the home directory.
std::expected<std::string, CredentialStoreError> credential_store_lock_path();

} // namespace bundra::auth
