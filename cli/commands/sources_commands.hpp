#pragma once

#include "cli/commands/cli_result.hpp"
#include "cli/tree/groups/commands.hpp"
#include "cli/tree/subcommands/env_commands.hpp"
#include "core/env/local_directory_env.hpp"
#include "core/operations/run_context.hpp"

#include <optional>

namespace bundra::cli {

// `sources`: the current project's sources and those of its dependencies.
CliResult cli_project_sources_command(const command_args::Sources& args, operations::RunContext context);

// `env sources`: an installed project's sources; `env` may be none.
CliResult cli_sources_command(const EnvSources& args, std::optional<env::LocalDirectoryEnvironment> env);

} // namespace bundra::cli
