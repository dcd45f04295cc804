#include "cli/tree/options/install_options.hpp"

#include "cli/tree/arg_builders.hpp"
#include "cli/tree/matches_reader.hpp"

namespace bundra::cli {

Command& define_install_options(Command& command) {
    command.group(ArgGroup("InstallOptions").args({"allow_overwrite", "allow_multiple", "no_deps"}).multiple());
    command.arg(flag_arg("allow_overwrite", "Allow overwriting existing installation"));
    command.arg(flag_arg("allow_multiple", "Install even if another version is already installed"));
    command.arg(flag_arg("no_deps", "Don't install any dependencies"));
    return command;
}

std::expected<InstallOptions, ParseError> parse_install_options(Matches& matches) {
    MatchesReader read(matches);
    InstallOptions options{
        .allow_overwrite = read.flag("allow_overwrite"),
        .allow_multiple = read.flag("allow_multiple"),
        .no_deps = read.flag("no_deps"),
    };
    return read.finish(options);
}

} // namespace bundra::cli
