/*
 * Builds the definitions of the commands for credentials, the lockfile, the local environment, a
 * local index and syncing. Their arguments come almost wholly from shared helpers, which add to
 * the command passed in. What differs is whether a nested command is demanded, and that has to
 * agree with the records: a plain field needs one, an optional field does not.
 */
#include "cli/tree/groups/lock_and_environment_commands.hpp"

#include "cli/tree/options/resolution_option_args.hpp"
#include "cli/tree/options/sync_option_args.hpp"
#include "cli/tree/subcommands/auth_commands.hpp"
#include "cli/tree/subcommands/env_commands.hpp"
#include "cli/tree/subcommands/index_commands.hpp"

namespace bundra::cli {

Command auth_command() {
    Command auth("auth");
    auth.group(ArgGroup("Auth").multiple());
    define_auth_commands(auth);
    return std::move(
        auth.subcommand_required().arg_required_else_help().about("Manage stored credentials for package indexes"));
}

Command lock_command() {
    Command lock("lock");
    lock.group(ArgGroup("Lock").multiple());
    define_resolution_options(lock);
    return std::move(lock.about("Create or update lockfile"));
}

Command env_command() {
    Command env("env");
    env.group(ArgGroup("Env").multiple());
    // The nested commands stay optional, so `env` by itself is a valid line and yields an empty
    // `Env::command`.
    define_env_commands(env);
    return std::move(env.about("Create a local `.bundra` directory for installing dependencies"));
}

Command index_command() {
    Command index("index");
    index.group(ArgGroup("Index").multiple());
    define_index_commands(index);
    return std::move(index.subcommand_required().arg_required_else_help().about("Manage a local bundra index"));
}

Command sync_command() {
    Command sync("sync");
    sync.group(ArgGroup("Sync").multiple());
    // Syncing may have to create the lockfile first, so it accepts the same resolution options as
    // `lock` besides its own.
    define_resolution_options(sync);
    define_sync_options(sync);
    return std::move(sync.about("Sync `.bundra` to lockfile, creating a lockfile and `.bundra` if needed"));
}

} // namespace bundra::cli
