/*
 * Defines the `add` and `remove` commands nested under `experimental` and turns what was matched
 * for them into typed values. The builders attach shared sets of arguments, and the readers pass
 * the matches to the parse function belonging to each set, so both halves must change together. A
 * table keyed by command name joins them.
 */
#include "cli/tree/subcommands/experimental_commands.hpp"

#include "cli/tree/arg_builders.hpp"
#include "cli/tree/matches_reader.hpp"
#include "cli/tree/options/usage_change_flags.hpp"
#include "cli/tree/subcommands/nested_command.hpp"

namespace bundra::cli {

namespace {

Command experimental_add_command() {
    Command add("add");
    add.group(ArgGroup("Add").multiple());
    define_exp_add_locator_args(add);
    define_usage_change_flags(add, UsageChange::Add);
    define_resolution_options(add);
    // A chained call is not the plain name of a local, so the language adds no implicit move here;
    // std::move keeps the finished command from being copied.
    return std::move(add.about("Add a usage"));
}

Command experimental_remove_command() {
    Command remove("remove");
    remove.group(ArgGroup("Remove").multiple());
    remove.arg(positional_arg("publisher").required());
    remove.arg(positional_arg("name").required());
    define_usage_change_flags(remove, UsageChange::Remove);
    define_resolution_options(remove);
    return std::move(remove.about("Remove a usage"));
}

std::expected<ExperimentalCommand, ParseError> read_experimental_add(Matches& matches) {
    MatchesReader read(matches);
    ExperimentalAdd add{
        .locator = read.nested(parse_exp_add_locator_args),
        .flags = read.nested(parse_usage_change_flags),
        .resolution_options = read.nested(parse_resolution_options),
    };
    // The reads above yield plain field values, so a ParseError can leave this function only
    // through `finish`; returning `add` directly would lose it.
    return read.finish<ExperimentalCommand>(std::move(add));
}

std::expected<ExperimentalCommand, ParseError> read_experimental_remove(Matches& matches) {
    MatchesReader read(matches);
    ExperimentalRemove remove{
        .publisher = read.required<std::string>("publisher"),
        .name = read.required<std::string>("name"),
        .flags = read.nested(parse_usage_change_flags),
        .resolution_options = read.nested(parse_resolution_options),
    };
    return read.finish<ExperimentalCommand>(std::move(remove));
}

const NestedReaders<ExperimentalCommand>& experimental_readers() {
    // Built on the first call and shared afterwards. The keys must equal the names given to the
    // Command constructors above.
    static const NestedReaders<ExperimentalCommand> readers{{"add", read_experimental_add}, {"remove", read_experimental_remove}};
    return readers;
}

} // namespace

Command& define_experimental_commands(Command& experimental) {
    experimental.subcommand(experimental_add_command());
    experimental.subcommand(experimental_remove_command());
    return experimental;
}

std::expected<ExperimentalCommand, ParseError> parse_experimental_command(Matches& matches) {
    return read_nested_command(matches, experimental_readers());
}

} // namespace bundra::cli
