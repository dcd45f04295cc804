/*
 * Routes a parsed command to the function that carries it out and hands over the parts of the
 * `RunState` that function takes. `dispatch_auth` serves the `auth` commands and must be used
 * before the authentication policy is set, while `dispatch_command` serves the rest through one
 * visitor with an overload per command type. The results of the bodies are returned unchanged.
 */
#include "cli/run/run_dispatch.hpp"

#include "cli/commands/auth/auth_command.hpp"
#include "cli/commands/build_current.hpp"
#include "cli/commands/cli_error.hpp"
#include "cli/commands/clone_command.hpp"
#include "cli/commands/env/env_command.hpp"
#include "cli/commands/experimental_command.hpp"
#include "cli/commands/index_command.hpp"
#include "cli/commands/info/info_locator.hpp"
#include "cli/commands/init_command.hpp"
#include "cli/commands/lock_command.hpp"
#include "cli/commands/print_root_command.hpp"
#include "cli/commands/publish_command.hpp"
#include "cli/commands/source_edit_commands.hpp"
#include "cli/commands/sources_commands.hpp"
#include "cli/commands/sync_command.hpp"
#include "cli/commands/usage_locator.hpp"
#include "platform/error/internal_error.hpp"

namespace bundra::cli {
namespace {

// One branch per command; the context is handed to each body by value.
struct Dispatcher {
    // A reference, so the overloads can be const and still pass on the run's own resources. The
    // state must outlive the visit.
    RunState& state;

    // Gets the context alone: no configuration or network resources reach this command.
    CliResult operator()(command_args::Init& init) const { return cli_init_command(init, state.context); }
    // Fails whatever words followed `new`; they are parsed but not looked at here.
    CliResult operator()(command_args::New&) const { return cli_failure("use `init` instead of `new`"); }
    // Adding and removing are the two branches that also receive the global options.
    CliResult operator()(command_args::Add& add) const {
        return cli_add_at_locator(add, state.config, state.globals, state.context, state.resources);
    }
    CliResult operator()(command_args::Remove& remove) const {
        return cli_remove_at_locator(remove, state.config, state.globals, state.context, state.resources);
    }
    CliResult operator()(command_args::Clone& clone) const {
        return cli_clone_command(clone, state.context, state.config, state.resources);
    }
    CliResult operator()(command_args::Include& include) const { return cli_include_command(include, state.context); }
    CliResult operator()(command_args::Exclude& exclude) const { return cli_exclude_command(exclude, state.context); }
    CliResult operator()(command_args::Build& build) const { return cli_build_current(build, state.context); }
    // Unlike most branches that take the resources, this one passes no configuration: the index to
    // publish to is in the arguments.
    CliResult operator()(command_args::Publish& publish) const {
        return cli_publish_command(publish, state.context, state.resources);
    }
    CliResult operator()(command_args::Auth&) const {
        // The overload must exist because `std::visit` needs one for each alternative, but
        // `run_cli` sends `auth` to `dispatch_auth` first. Arriving here means that order was
        // broken.
        throw platform::InternalError(
            "internal error: entered unreachable code: `auth` is dispatched before the auth policy is built");
    }
    CliResult operator()(command_args::Lock& lock) const {
        return cli_lock_project_command(lock, state.config, state.context, state.resources);
    }
    CliResult operator()(command_args::Env& env) const {
        // Moving out of the arguments is possible because `dispatch_command` owns them; nothing
        // reads them after the visit.
        return cli_env_command(std::move(env), state.config, state.context, state.resources);
    }
    CliResult operator()(command_args::Index& index) const {
        // Receives the current directory rather than the context, so the project and workspace
        // that were found play no part.
        return cli_index_command(index.command, state.context.current_dir);
    }
    CliResult operator()(command_args::Sync& sync) const {
        return cli_sync_command(sync, state.config, state.context, state.resources);
    }
    CliResult operator()(command_args::Info& info) const {
        return cli_info_at_locator(std::move(info), state.config, state.context, state.resources);
    }
    CliResult operator()(command_args::Sources& sources) const {
        return cli_project_sources_command(sources, state.context);
    }
    CliResult operator()(command_args::PrintRoot&) const { return cli_print_root(state.context); }
    CliResult operator()(command_args::Experimental& command) const {
        return cli_experimental_command(command, state.config, state.context, state.resources);
    }
};

} // namespace

// `state.resources.auth` is still null here, so a body called from this function must not rely on
// the policy. Status and logout are given the configuration alone; login and whoami also get the
// resources.
CliResult dispatch_auth(const AuthCommand& command, const RunState& state) {
    return std::visit(
        [&]<class C>(const C& auth) -> CliResult {
            // The final `else` takes whatever type is not named above it, which today is logout. A
            // new `auth` command needs its own branch before that one.
            if constexpr (std::is_same_v<C, AuthStatus>)
                return auth_status_command(state.config);
            else if constexpr (std::is_same_v<C, AuthLogin>)
                return auth_login_command(auth, state.config, state.resources);
            else if constexpr (std::is_same_v<C, AuthWhoami>)
                return auth_whoami_command(auth, state.config, state.resources);
            else
                return auth_logout_command(auth, state.config);
        },
        command);
}

// Takes the command by value, so the visitor sees a modifiable object and its overloads may move
// parts out of it.
CliResult dispatch_command(Commands command, RunState& state) { return std::visit(Dispatcher{state}, command); }

} // namespace bundra::cli
