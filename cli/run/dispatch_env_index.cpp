/*
 * Routes the parsed `env` and `index` commands to the functions that carry them out. Each
 * dispatcher visits the command variant and picks a branch by type at compile time. Env commands
 * draw on the run's shared state, while index commands need just a root directory. Failures come
 * back as a CliResult, except for a malformed removal target, which throws.
 */
#include "cli/commands/env/env_command_bodies.hpp"
#include "cli/commands/env/env_create.hpp"
#include "cli/commands/sources_commands.hpp"
#include "cli/run/log_targets.hpp"
#include "cli/run/run_dispatch.hpp"
#include "cli/run/stdout_print.hpp"
#include "core/env/env_list.hpp"
#include "core/operations/index_add.hpp"
#include "core/operations/index_init.hpp"
#include "core/operations/index_remove.hpp"
#include "core/operations/index_yank.hpp"
#include "platform/error/internal_error.hpp"
#include "platform/fs/path.hpp"
#include "platform/log/logger.hpp"

#include <sstream>

namespace bundra::cli {
namespace {

// Without a nested command: `.bundra` in the project root, else in the current directory (never
// the workspace root).
CliResult create_env(const operations::RunContext& context) {
    const std::string base = context.project ? context.project->project_path : context.current_dir;
    auto created = cli_env_create(platform::fs::join(base, ".bundra"));
    if (!created) return std::unexpected(platform::error_ptr(std::move(created.error())));
    return {};
}

// The list is rendered into a string first, so a failure prints no partial list. A null
// environment pointer tells env_list that there is none.
CliResult list_env(const operations::RunContext& context) {
    std::ostringstream out;
    auto listed = env::env_list(context.env ? &*context.env : nullptr, out);
    if (!listed) return std::unexpected(std::move(listed.error()));
    print_stdout(out.str());
    return {};
}

// The index operations may have different error types; this turns each into the one error pointer
// of CliResult.
template <class E>
CliResult index_result(std::expected<void, E> result) {
    if (!result) return std::unexpected(platform::error_ptr(std::move(result.error())));
    return {};
}

// A version alone is returned as it is, and `--project` alone gives no value, which stands for the
// whole project. Both together, or neither, break the rule the command line is expected to have
// enforced, so that throws instead of returning an error.
std::optional<std::string> removed_version(const IndexRemoveTarget& target) {
    if (target.version && !target.project) return target.version;
    if (!target.version && target.project) return std::nullopt;
    throw platform::InternalError("internal error: entered unreachable code: `index remove` takes a version or "
                                  "`--project`, exactly one");
}

} // namespace

// `env` is taken by value, so the handlers receive a command they may modify.
CliResult dispatch_env(command_args::Env env, RunState& state) {
    if (!env.command) return create_env(state.context);
    operations::RunContext& context = state.context;
    return std::visit(
        [&]<class C>(C& command) -> CliResult {
            if constexpr (std::is_same_v<C, EnvInstall>) {
                // An install with a path goes to its own function; all other installs take the
                // general route.
                if (command.path) return cli_env_install_path(command, state.config, context, state.resources);
                return cli_env_install(command, state.config, context, state.resources);
            } else if constexpr (std::is_same_v<C, EnvUninstall>) {
                // Having no environment is a warning and still a success. The early return also
                // guards the dereference of `context.env` below.
                if (!context.env) {
                    platform::log::warn(auth::log_targets::root, "no environment to uninstall from");
                    return {};
                }
                return cli_env_uninstall(*context.env, command);
            } else if constexpr (std::is_same_v<C, EnvList>) {
                return list_env(context);
            } else {
                // Takes every remaining alternative, so a new env command type added to the
                // variant lands here unless it gets its own branch above.
                return cli_sources_command(command, context.env);
            }
        },
        *env.command);
}

CliResult dispatch_index(const IndexCommand& command, const std::string& current_dir) {
    return std::visit(
        [&]<class C>(const C& index) -> CliResult {
            // An index root given with the command wins over the current directory.
            const std::string root = index.index_root ? index.index_root->string() : current_dir;
            // The last branch serves whatever type is left and needs its `target` field. There
            // removed_version runs before index_remove is entered, so a malformed target throws
            // before the index is touched.
            if constexpr (std::is_same_v<C, IndexInit>)
                return index_result(bundra::operations::index_init(root));
            else if constexpr (std::is_same_v<C, IndexAdd>)
                return index_result(bundra::operations::index_add(index.iri, index.kpar_path.string(), root));
            else if constexpr (std::is_same_v<C, IndexYank>)
                return index_result(bundra::operations::index_yank(index.iri, index.version, root));
            else
                return index_result(bundra::operations::index_remove(index.iri, removed_version(index.target), root));
        },
        command);
}

} // namespace bundra::cli
