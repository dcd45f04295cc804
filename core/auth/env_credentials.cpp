/*
 * Builds the authentication policy from environment variables and, on request, the credential
 * store. The two sources fail differently: a fault in the variables is returned to the caller,
 * while a store that cannot be opened is logged and left out. The policy takes over the compiled
 * credentials and shares ownership of the store settings.
 */
#include "core/auth/env_credentials.hpp"

#include "core/auth/cred_env.hpp"
#include "core/auth/log_targets.hpp"

#include "platform/log/logger.hpp"

namespace bundra::auth {

namespace {

std::shared_ptr<const CredentialStore> open_store_or_warn() {
    auto store = open_credential_store();
    if (store) return std::make_shared<const CredentialStore>(std::move(*store));
    platform::log::warn(log_targets::root,
                        "credential store unavailable: {};\ncontinuing with `BUNDRA_CRED_*` credentials only",
                        store.error().message());
    // Null is also what the policy gets when the store was not asked for, so it cannot tell the
    // two apart.
    return nullptr;
}

} // namespace

// Stops at the uncompiled list, so a malformed glob is not detected here.
std::expected<GlobCredentialList, EnvCredentialError> env_credential_list(const std::vector<EnvVar>& vars) {
    auto table = read_cred_env(vars);
    if (!table) return std::unexpected(table.error());
    return cred_env_credential_list(*table);
}

std::expected<std::shared_ptr<const AuthPolicy>, EnvCredentialError>
auth_policy_from_env(const std::vector<EnvVar>& vars, bool use_store) {
    // The variables are checked before the store is opened, so bad ones return an error without a
    // store warning as well.
    auto credentials = load_env_credentials(vars);
    if (!credentials) return std::unexpected(credentials.error());
    auto store = use_store ? open_store_or_warn() : nullptr;
    return std::make_shared<const AuthPolicy>(std::move(*credentials), std::move(store));
}

std::expected<std::shared_ptr<const AuthPolicy>, EnvCredentialError> open_credential_store_or_warn(bool use_store) {
    return auth_policy_from_env(bundra_cred_environment(), use_store);
}

} // namespace bundra::auth
