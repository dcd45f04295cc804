#pragma once

#include "cli/commands/cli_result.hpp"
#include "cli/tree/subcommands/auth_commands.hpp"
#include "core/config/config.hpp"
#include "core/operations/run_context.hpp"

namespace bundra::cli {

// The `auth` commands run before the authentication policy exists: `resources.auth` is empty.
CliResult auth_status_command(const config::Config& config);
CliResult auth_login_command(const AuthLogin& args, const config::Config& config, const operations::RunResources& resources);
CliResult auth_whoami_command(const AuthWhoami& args, const config::Config& config, const operations::RunResources& resources);
CliResult auth_logout_command(const AuthLogout& args, const config::Config& config);

} // namespace bundra::cli
