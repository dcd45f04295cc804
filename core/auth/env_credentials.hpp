#pragma once

#include "core/auth/auth_policy.hpp"
#include "core/auth/glob_credentials.hpp"

#include "platform/error/error.hpp"

#include <expected>
#include <memory>
#include <string>
#include <vector>

namespace bundra::auth {

struct EnvVar {
    std::string name;
    std::string value;
};

// Why the `BUNDRA_CRED_*` variables could not be read; the message says which to fix.
class EnvCredentialError final : public platform::Error {
public:
    explicit EnvCredentialError(std::string text) : text_(std::move(text)) {}
    std::string message() const override { return text_; }

private:
    std::string text_;
};

// The process's variables whose names begin with `BUNDRA_CRED` (the unlabelled `BUNDRA_CRED`
// itself included), in no particular order.
std::vector<EnvVar> bundra_cred_environment();

// `BUNDRA_CRED_<X>` is the URL glob of label X; `_BASIC_USER`/`_BASIC_PASS` and
// `_BEARER_TOKEN` after it give its credentials. Labels are taken in sorted order.
std::expected<GlobCredentialList, EnvCredentialError> env_credential_list(const std::vector<EnvVar>& vars);

// Opens the credential store; when that fails, warns and gives none.
std::shared_ptr<const CredentialStore> open_credential_store_or_warn();

// The policy of an `env` kind: the compiled environment credentials and, when asked for, the
// credential store.
std::expected<std::shared_ptr<const AuthPolicy>, EnvCredentialError>
auth_policy_from_env(const std::vector<EnvVar>& vars, bool use_store);

} // namespace bundra::auth
