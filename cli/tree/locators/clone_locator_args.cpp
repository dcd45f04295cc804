/*
 * Declares and reads the three ways to name the project that `clone` fetches. The group enforces
 * the choice during the parse, so the reader only moves the values over and does not check the
 * combination again. The ids in the group, the arguments and the reader have to stay the same.
 */
#include "cli/tree/locators/clone_locator_args.hpp"

#include "cli/tree/arg_builders.hpp"
#include "cli/tree/matches_reader.hpp"
#include "cli/tree/values/iri_value_parsers.hpp"

namespace bundra::cli {

Command& define_clone_locator_args(Command& command) {
    command.group(ArgGroup("CloneProjectLocatorArgs").args({"auto_location", "iri", "path"}).required());
    // The positional form is kept as text, because whether it is an IRI or a path is settled
    // later. `iri` and `path` skip that guess.
    command.arg(positional_arg("auto_location", "Clone the project from a given locator, trying to parse it as an\n"
                                                "IRI/URI/URL and otherwise falling back to using it as a path")
                    .value_name("LOCATOR"));
    command.arg(option_arg("iri", "IRI/URI/URL identifying the project to be cloned")
                    .short_name('i')
                    .visible_alias("uri")
                    .visible_alias("url")
                    .value_parser(iri_value_parser()));
    // The short name is `s` here, not `p` as for `add` and `remove`.
    command.arg(option_arg("path", "Path to clone the project from. If version is also\ngiven, verifies that the "
                                   "project has the given version")
                    .short_name('s')
                    .value_parser(path_parser()));
    return command;
}

// An absent form reads as an empty optional and is no error, so two of the three fields are
// normally empty.
std::expected<CloneProjectLocatorArgs, ParseError> parse_clone_locator_args(Matches& matches) {
    MatchesReader read(matches);
    CloneProjectLocatorArgs locator{
        .auto_location = read.one<std::string>("auto_location"),
        .iri = read.one<platform::iri::Iri>("iri"),
        .path = read.one<std::filesystem::path>("path"),
    };
    return read.finish(std::move(locator));
}

} // namespace bundra::cli
