#pragma once

#include "cli/commands/command_error.hpp"
#include "core/auth/credential_store_error.hpp"

#include <string>

namespace bundra::cli {

// A keyring that refused access: the hint to unlock it or to use the environment, the store's
// error as cause.
std::unexpected<platform::ErrorPtr> keyring_denied_failure(const auth::CredentialStoreError& error);

// Why the keyring has no backend: the backend's own reason (the error's cause).
std::string keyring_backend_reason(const auth::CredentialStoreError& error);

} // namespace bundra::cli
