#include "cli/tree/options/usage_change_flags.hpp"

#include "cli/tree/arg_builders.hpp"

namespace bundra::cli {

Command& define_usage_change_flags(Command& command, UsageChange change) {
    command.arg(flag_arg("no_lock", change == UsageChange::Add
                                        ? "Do not automatically resolve dependencies (and generate\nlockfile). "
                                          "Implies `--no-sync`"
                                        : "Do not automatically generate/update the lockfile. Implies `--no-sync`"));
    command.arg(flag_arg("no_sync", "Do not automatically install dependencies. Implies `--no-prune`"));
    command.arg(flag_arg("no_prune", no_prune_help));
    return command;
}

} // namespace bundra::cli
