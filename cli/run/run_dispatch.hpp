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

// The root of the project, or else the current directory.
std::string project_root_or_current(const operations::RunContext& context);

// `auth`, before the authentication policy exists.
CliResult dispatch_auth(const AuthCommand& command, const RunState& state);

// Every other command, with the checks before its body.
CliResult dispatch_command(Commands command, RunState& state);

// The branches that prepare more than their arguments.
CliResult dispatch_build(const command_args::Build& build, const operations::RunContext& context);
CliResult dispatch_sync(const command_args::Sync& sync, RunState& state);
CliResult dispatch_info(command_args::Info info, RunState& state);
CliResult dispatch_env(command_args::Env env, RunState& state);
CliResult dispatch_index(const IndexCommand& command, const std::string& current_dir);

} // namespace bundra::cli
