#pragma once

#include "cli/commands/cli_result.hpp"
#include "cli/tree/root/args.hpp"
#include "core/config/config.hpp"
#include "core/operations/run_context.hpp"

#include <string>

namespace bundra::cli {

// Everything one run prepared before it dispatches the command.
struct RunState {
    GlobalOptions globals;
    operations::RunContext context;
    config::Config config;
    operations::RunResources resources;
};

// `auth`, before the authentication policy exists.
CliResult dispatch_auth(const AuthCommand& command, const RunState& state);

// Every other command, with the checks before its body.
CliResult dispatch_command(Commands command, RunState& state);

} // namespace bundra::cli
