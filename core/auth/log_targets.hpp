#pragma once

#include <string_view>

namespace bundra::auth::log_targets {

// The targets of credentials, their stores and authenticated requests.
inline constexpr std::string_view auth = "bundra_core::auth";
inline constexpr std::string_view cred_env = "bundra::cred_env";
inline constexpr std::string_view keyring_store = "bundra_core::credential_store::keyring_store";
inline constexpr std::string_view root = "bundra";

} // namespace bundra::auth::log_targets
