#include "cli/tree/options/sync_option_args.hpp"

#include "cli/tree/arg_builders.hpp"
#include "cli/tree/matches_reader.hpp"

namespace bundra::cli {

Command& define_sync_options(Command& command) {
    command.arg(flag_arg("no_prune", "Don't remove projects that are no longer needed from `.bundra`"));
    return command;
}

std::expected<operations::SyncOptions, ParseError> parse_sync_options(Matches& matches) {
    MatchesReader read(matches);
    operations::SyncOptions options{.no_prune = read.flag("no_prune")};
    return read.finish(std::move(options));
}

} // namespace bundra::cli
