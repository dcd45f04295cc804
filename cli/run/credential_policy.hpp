#pragma once

#include "core/auth/auth_policy.hpp"
#include "platform/error/error.hpp"

#include <expected>

namespace bundra::cli {

// The run's authentication policy: the `BUNDRA_CRED_*` credentials of the environment (an
// inconsistent set of them is an error) and the keyring credential store (a store that cannot
// be opened only warns).
std::expected<auth::SharedAuthPolicy, platform::ErrorPtr> open_credential_store_or_warn();

} // namespace bundra::cli
