#pragma once

#include "cli/commands/cli_result.hpp"
#include "cli/tree/subcommands/env_commands.hpp"
#include "core/config/config.hpp"
#include "core/env/local_directory_env.hpp"
#include "core/operations/run_context.hpp"

namespace bundra::cli {

// `env install` by IRI (no `--path`).
CliResult cli_env_install(const EnvInstall& args, const config::Config& config, operations::RunContext context,
                          const operations::RunResources& resources);

// `env install --path`: the local project at `args.path` under `args.iri`.
CliResult cli_env_install_path(const EnvInstall& args, const config::Config& config, operations::RunContext context,
                               const operations::RunResources& resources);

// `env uninstall` from an existing environment (the run warns and succeeds without one).
CliResult cli_env_uninstall(env::LocalDirectoryEnvironment env, const EnvUninstall& args);

} // namespace bundra::cli
