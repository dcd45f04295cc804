#pragma once

#include "bundra/commands/command_error.hpp"
#include "core/config/config.hpp"

namespace bundra::cli {

// `auth status`: the stored logins and the `BUNDRA_CRED_*` credentials, marking those of the
// default index. Never prints a secret.
CommandResult auth_status_command(const config::Config& config);

} // namespace bundra::cli
