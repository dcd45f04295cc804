#pragma once

#include "core/auth/auth_policy.hpp"
#include "core/auth/env_credentials.hpp"

#include "platform/error/error.hpp"

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bundra::auth {

// A policy as a Python caller specifies it: `kind` is "none", "basic", "bearer" or "env".
struct AuthSpec {
    std::string kind{};
    bool keyring = false;
    std::optional<std::string> url_glob{};
    std::optional<std::string> secret{};
    std::optional<std::string> username{};
    std::optional<std::string> label{};
};

// Why a specification gave no policy.
class AuthSpecError final : public platform::Error {
public:
    explicit AuthSpecError(std::string text) : text_(std::move(text)) {}
    std::string message() const override { return text_; }

private:
    std::string text_;
};

// `env_vars` are the `BUNDRA_CRED_*` variables, read only for the `env` kind.
std::expected<std::shared_ptr<const AuthPolicy>, AuthSpecError>
build_auth_policy_from_spec(const AuthSpec& spec, const std::vector<EnvVar>& env_vars);

} // namespace bundra::auth
