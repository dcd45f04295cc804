#include "cli/tree/options/usage_change_flags.hpp"

#include "cli/tree/arg_builders.hpp"
#include "cli/tree/matches_reader.hpp"
#include "cli/tree/options/sync_option_args.hpp"

namespace bundra::cli {

Command& define_usage_change_flags(Command& command, UsageChange change) {
    command.arg(flag_arg("no_lock", change == UsageChange::Add
                                        ? "Do not automatically resolve dependencies (and generate\nlockfile). "
                                          "Implies `--no-sync`"
                                        : "Do not automatically generate/update the lockfile. Implies `--no-sync`"));
    command.arg(flag_arg("no_sync", "Do not automatically install dependencies. Implies `--no-prune`"));
    return define_sync_options(command);
}

std::expected<UsageChangeFlags, ParseError> parse_usage_change_flags(Matches& matches) {
    MatchesReader read(matches);
    UsageChangeFlags flags{
        .no_lock = read.flag("no_lock"),
        .no_sync = read.flag("no_sync"),
        .sync_options = read.nested(parse_sync_options),
    };
    return read.finish(std::move(flags));
}

} // namespace bundra::cli
