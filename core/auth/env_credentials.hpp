#pragma once

#include "core/auth/auth_policy.hpp"
#include "core/auth/cred_env.hpp"
#include "core/auth/glob_credentials.hpp"

#include "platform/error/error.hpp"

#include <expected>
#include <memory>
#include <string>
#include <vector>

namespace bundra::auth {

// `BUNDRA_CRED_<X>` is the URL glob of label X; `_BASIC_USER`/`_BASIC_PASS` and
// `_BEARER_TOKEN` after it give its credentials. Labels are taken in sorted order.
std::expected<GlobCredentialList, EnvCredentialError> env_credential_list(const std::vector<EnvVar>& vars);

// The policy of an `env` kind: the compiled environment credentials and, when asked for, the
// credential store. A store that cannot be opened costs one warning; the policy goes on
// without it.
std::expected<std::shared_ptr<const AuthPolicy>, EnvCredentialError>
auth_policy_from_env(const std::vector<EnvVar>& vars, bool use_store);

// The same over the process environment: the policy of a command-line run and of a Python
// `env` specification.
std::expected<std::shared_ptr<const AuthPolicy>, EnvCredentialError> open_credential_store_or_warn(bool use_store);

} // namespace bundra::auth
