/*
 * Turns credential store errors into what the user reads: a command failure with a hint, or the
 * backend's reason as plain text.
 */
#include "cli/commands/auth/keyring_failures.hpp"

namespace bundra::cli {

std::unexpected<platform::ErrorPtr> keyring_denied_failure(const auth::CredentialStoreError& error) {
    return command_failure("unlock your OS keyring and retry, or provide credentials via\n"
                           "`BUNDRA_CRED_*` environment variables",
                           platform::make_error<auth::CredentialStoreError>(error));
}

std::string keyring_backend_reason(const auth::CredentialStoreError& error) {
    // An error without a cause gives an empty string.
    return error.cause() ? error.cause()->message() : std::string();
}

} // namespace bundra::cli
