// The run's policy until the credential-store opening of the `auth` branch lands: the
// environment's credentials and the core's store opening. Delete this file when it does.
#include "bundra/commands/credential_policy.hpp"

#include "core/auth/env_credentials.hpp"

namespace bundra::cli {

std::expected<auth::SharedAuthPolicy, platform::ErrorPtr> open_credential_store_or_warn() {
    auto policy = auth::auth_policy_from_env(auth::bundra_cred_environment(), true);
    if (!policy) return std::unexpected(platform::make_error<auth::EnvCredentialError>(std::move(policy.error())));
    return std::move(*policy);
}

} // namespace bundra::cli
