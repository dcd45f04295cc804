/*
 * Declares the options that every command accepts and reads them back into one record. The local
 * helper marks an argument as global and puts it under a common help heading, so one added without
 * it would be missing from nested commands and from that section.
 */
#include "cli/tree/options/global_options.hpp"

#include "cli/tree/arg_builders.hpp"
#include "cli/tree/matches_reader.hpp"

namespace bundra::cli {

namespace {

// Takes the argument by value and changes that copy in place, which is why the result of the chain
// can be ignored.
Arg global(Arg arg) {
    arg.global().help_heading("Global options");
    return arg;
}

} // namespace

Command& define_global_options(Command& command) {
    command.group(ArgGroup("GlobalOptions").args({"verbose", "quiet", "no_config", "config_file", "help"}).multiple());
    command.arg(global(flag_arg("verbose", "Use verbose output").short_name('v').group("log-level")));
    command.arg(global(flag_arg("quiet", "Do not output log messages").short_name('q').group("log-level")));
    command.arg(global(flag_arg("no_config", "Disable discovery of configuration files").env("BUNDRA_NO_CONFIG")));
    command.arg(global(
        option_arg("config_file", "Give path to `bundra.toml` to use for configuration").env("BUNDRA_CONFIG_FILE")));
    // Built directly from `Arg` because it needs its own action: it prints the long help instead
    // of storing a flag.
    command.arg(global(Arg("help").short_name('h').long_name("help").action(ArgAction::HelpLong).help("Print help")));
    return command;
}

std::expected<GlobalOptions, ParseError> parse_global_options(Matches& matches) {
    MatchesReader read(matches);
    // `help` is read with `one` because its absence is the normal case; `flag` would report a
    // missing argument. The other three flags hold a stored value even when not given.
    GlobalOptions options{
        .verbose = read.flag("verbose"),
        .quiet = read.flag("quiet"),
        .no_config = read.flag("no_config"),
        .config_file = read.one<std::string>("config_file"),
        .help = read.one<bool>("help"),
    };
    return read.finish(std::move(options));
}

} // namespace bundra::cli
