/*
 * Opens the authentication policy through the core auth code and wraps a failure as a platform
 * error, the error type this function returns.
 */
#include "cli/run/credential_policy.hpp"

#include "core/auth/env_credentials.hpp"

namespace bundra::cli {

std::expected<auth::SharedAuthPolicy, platform::ErrorPtr> open_credential_store_or_warn() {
    auto policy = auth::open_credential_store_or_warn(true);
    if (!policy) return std::unexpected(platform::make_error<auth::EnvCredentialError>(std::move(policy.error())));
    return std::move(*policy);
}

} // namespace bundra::cli
