#pragma once

#include "bundra/commands/command_error.hpp"
#include "core/config/config.hpp"
#include "platform/http/client.hpp"

#include <optional>
#include <string>

namespace bundra::cli {

struct AuthLoginOptions {
    std::optional<std::string> index_url;
    bool token_stdin = false;
};

// `auth login`: reads a bearer token (hidden prompt, or standard input), has it validated
// against the index and stored in the keyring under the index's key. The token never reaches
// an output or a log.
CommandResult auth_login_command(const AuthLoginOptions& options, const config::Config& config,
                                 const platform::http::Client& client);

} // namespace bundra::cli
