#include "cli/tree/root/args.hpp"

#include "cli/tree/groups/cli_commands.hpp"
#include "cli/tree/matches_reader.hpp"

namespace bundra::cli {

std::expected<Args, ParseError> parse_cli_root_args(Matches matches) {
    MatchesReader read(matches);
    Args args{
        .global_options = read.nested(parse_global_options),
        .command = read.nested(parse_cli_command),
        .version = read.one<bool>("version"),
    };
    return read.finish(std::move(args));
}

} // namespace bundra::cli
