/*
 * Builds the definitions of the commands that describe projects, list sources, print the project
 * root and hold the experimental features. A builder starts from a named `Command`, adds a group
 * and its arguments, lets the shared `define_...` helpers add theirs to the same object, and
 * returns it with its description. Nothing is parsed or executed here. The argument ids are the
 * contract with the readers, which look values up by the same text.
 */
#include "cli/tree/groups/information_commands.hpp"

#include "cli/tree/arg_builders.hpp"
#include "cli/tree/options/resolution_option_args.hpp"
#include "cli/tree/options/sources_options.hpp"
#include "cli/tree/subcommands/experimental_commands.hpp"
#include "cli/tree/subcommands/info_field_commands.hpp"
#include "cli/tree/values/iri_value_parsers.hpp"

namespace bundra::cli {

Command info_command() {
    Command info("info");
    // `multiple` lets the members of this group be combined, unlike a group that stands for a
    // choice.
    info.group(ArgGroup("Info").multiple());
    // Joins the "location" group together with `iri` and `auto_location`, since all three answer
    // the same question of which project to describe.
    info.arg(option_arg("path", "Use the project at the given path instead of the current project")
                 .short_name('p')
                 .value_parser(path_parser())
                 .group("location"));
    info.arg(option_arg("iri", "Use the project with the given IRI/URI/URL instead of the current project")
                 .short_name('i')
                 .visible_alias("uri")
                 .visible_alias("url")
                 .value_parser(iri_value_parser())
                 .group("location"));
    // There is no value parser here: the text is stored as typed, and the decision between IRI and
    // path is taken after parsing. An explicit `iri` goes through a parser instead.
    info.arg(option_arg("auto_location", "Use the project with the given locator, trying to parse it as\nan "
                                         "IRI/URI/URL and otherwise falling back to using it as a path")
                 .short_name('a')
                 .value_name("LOCATOR")
                 .group("location"));
    info.arg(
        flag_arg("no_normalise", "Do not try to normalise the IRI/URI when resolving").visible_alias("no-normalize"));
    define_resolution_options(info);
    // No subcommand is demanded afterwards, so a bare `info` parses and leaves `Info::command`
    // empty.
    define_info_commands(info);
    // The setters change the local object in place, so the result of the chain is moved out rather
    // than copied.
    return std::move(info.about("Describe or modify a local project (either the current one\nor one at a given path) "
                                "or resolve and describe a project\nat a specified path or IRI/URL"));
}

Command sources_command() {
    Command sources("sources");
    sources.group(ArgGroup("Sources").multiple());
    define_sources_options(sources);
    return std::move(sources.about("List source files for the current project and (optionally)\nits dependencies "
                                   "available in `.bundra`. Requires that\n`.bundra` is up to date, so it's "
                                   "recommended to run\n`bundra sync` prior to this"));
}

Command print_root_command() {
    return std::move(Command("print-root").about("Prints the root directory of the current project"));
}

Command experimental_command() {
    Command experimental("experimental");
    experimental.group(ArgGroup("Experimental").multiple());
    define_experimental_commands(experimental);
    // `Experimental::command` has no empty state, which is why a nested command has to be demanded
    // here.
    return std::move(experimental.subcommand_required().arg_required_else_help().about(
        "Experimental commands. Likely to change in incompatible ways or be\nremoved in the future."));
}

} // namespace bundra::cli
