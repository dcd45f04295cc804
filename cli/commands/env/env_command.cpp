/*
 * Routes the `env` command. Without a nested command it creates an environment; otherwise a visit
 * over the parsed alternatives picks install, uninstall, listing or source editing. The context is
 * const here, so a handler that has to change it takes its own copy. Failures come back through
 * CliResult, while an uninstall without an environment is a warning and a success.
 */
#include "cli/commands/env/env_command.hpp"

#include "cli/commands/env/env_command_bodies.hpp"
#include "cli/commands/env_create.hpp"
#include "cli/commands/sources_commands.hpp"
#include "cli/output/stdout_print.hpp"
#include "core/auth/log_targets.hpp"
#include "core/env/env_list.hpp"
#include "platform/fs/path.hpp"
#include "platform/log/logger.hpp"

#include <sstream>

namespace bundra::cli {
namespace {

// Without a nested command: `.bundra` in the project root, else in the current directory (never
// the workspace root).
CliResult create_env(const operations::RunContext& context) {
    // An install that has to create the environment prefers the workspace root, so the two
    // commands can place `.bundra` in different directories.
    const std::string base = context.project ? context.project->project_path : context.current_dir;
    auto created = cli_env_create(platform::fs::join(base, ".bundra"));
    if (!created) return std::unexpected(std::move(created.error()));
    return {};
}

CliResult list_env(const operations::RunContext& context) {
    std::ostringstream out;
    // A null pointer stands for having no environment. The text is gathered in a buffer first, so
    // a listing that fails prints nothing.
    auto listed = env::env_list(context.env ? &*context.env : nullptr, out);
    if (!listed) return std::unexpected(std::move(listed.error()));
    print_stdout(out.str());
    return {};
}

} // namespace

CliResult cli_env_command(command_args::Env env, const config::Config& config, const operations::RunContext& context,
                          const operations::RunResources& resources) {
    if (!env.command) return create_env(context);
    return std::visit(
        [&]<class C>(C& command) -> CliResult {
            if constexpr (std::is_same_v<C, EnvInstall>) {
                if (command.path) return cli_env_install_path(command, config, context, resources);
                return cli_env_install(command, config, context, resources);
            } else if constexpr (std::is_same_v<C, EnvUninstall>) {
                if (!context.env) {
                    platform::log::warn(auth::log_targets::root, "no environment to uninstall from");
                    return {};
                }
                return cli_env_uninstall(*context.env, command);
            } else if constexpr (std::is_same_v<C, EnvList>) {
                return list_env(context);
            } else {
                // Every alternative not named above lands here, so a new nested command needs its
                // own branch unless cli_sources_command accepts it.
                return cli_sources_command(command, context.env);
            }
        },
        *env.command);
}

} // namespace bundra::cli
