/*
 * Defines the field commands nested under `info`, one for each project or metadata field. Small
 * builders produce the recurring arguments, and a few templates of commands combine them: text
 * that must exist, a value that can be cleared, a list, and a field that other commands maintain.
 * Operations a field does not support are still defined, but hidden and refused with a message
 * that explains why or names the command to use. The names, ids and value parsers chosen here have
 * to agree with the readers that later fetch the values.
 */
#include "cli/tree/subcommands/info_field_commands.hpp"

#include "cli/tree/arg_builders.hpp"
#include "cli/tree/values/iri_value_parsers.hpp"
#include "cli/tree/values/value_choices.hpp"

#include <cstdint>
#include <fmt/format.h>
#include <vector>

namespace bundra::cli {

namespace {

// A field command: its group lists every argument, in definition order.
Command field_command(std::string name, std::string group_id, bool multiple, std::vector<Arg> args, std::string about) {
    // With `multiple` false the group lets the user give just one of its arguments, so `set` and
    // `clear` cannot meet. Commands that pass true need options that go together, and must rule
    // out bad pairs with their own conflicts.
    Command command(std::move(name));
    ArgGroup group(std::move(group_id));
    // The ids are collected in a loop of their own because the second loop moves the arguments
    // away.
    for (const Arg& arg : args)
        group.arg(arg.id());
    command.group(std::move(group.multiple(multiple)));
    for (Arg& arg : args)
        command.arg(std::move(arg));
    return std::move(command.about(std::move(about)));
}

// Hidden and refused as soon as it is given; a refused `--clear` takes no value, so the
// parser hands the refusing parser the text "None".
Arg refused(std::string id, std::string message) {
    // `id` is passed as a copy since it is compared again below. The default for `clear` is needed
    // because the refusal happens in the value parser, which has to be given some text to run on.
    Arg arg = option_arg(id);
    arg.hide().value_parser(refusing_parser(std::move(message)));
    if (id == "clear") arg.num_args(0).default_missing_value("None");
    return arg;
}

// Leaves the value parser unset, so the value is read as text unless the caller chains another
// parser, as the metamodel, website and boolean fields do.
Arg set_text(std::string value_name, std::string help = {}) {
    return std::move(option_arg("set", std::move(help)).value_name(std::move(value_name)));
}

// The working form of `clear`, for fields that can be emptied; fields that must keep a value use
// `refused` with the same id instead.
Arg clear_flag(std::string help = {}) { return flag_arg("clear", std::move(help)); }

Arg numbered_flag() { return flag_arg("numbered", "Prints a numbered list"); }

// For `website` and `clear` this gives: `website` is not a list, consider using `bundra info
// website --clear`?
std::string not_a_list(std::string_view field, std::string_view instead) {
    return fmt::format("`{}` is not a list, consider using `bundra info {} --{}`?", field, field, instead);
}

// `name` and `publisher`: always present, set only.
Command required_text_field(std::string field, std::string group, std::string value_name) {
    std::string about = fmt::format("Get or set the {} of the project", field);
    // `field` is copied, not moved, because the other arguments of this call also read it and the
    // order in which they are evaluated is not fixed. Moving it could leave the messages with an
    // empty name.
    return field_command(field, std::move(group), false,
                         {set_text(std::move(value_name)), refused("clear", fmt::format("`{}` cannot be unset", field)),
                          refused("add", not_a_list(field, "set")),
                          refused("remove", fmt::format("`{}` is not a list, and cannot be unset", field))},
                         std::move(about));
}

// A single value that may be set or cleared: `--add` and `--remove` point at those.
Command optional_value_field(std::string field, std::string group, Arg set, std::string about) {
    // Adding to a single value is closest to setting it, and removing from it to clearing it,
    // which decides the option each message suggests. As above, `field` is copied because the
    // messages in the same call still read it.
    return field_command(field, std::move(group), false,
                         {std::move(set), clear_flag(), refused("add", not_a_list(field, "set")),
                          refused("remove", not_a_list(field, "clear"))},
                         std::move(about));
}

// The group allows several arguments so that `no_semver` can accompany `set`, and `requires_arg`
// stops it from being given alone. `clear`, `add` and `remove` need no conflicts, since each of
// them is refused by itself.
Command version_field() {
    return field_command(
        "version", "Version", true,
        {set_text("VERSION", "Set the version in SemVer 2.0 format"),
         flag_arg("no_semver", "Don't require version to conform to Semantic Versioning").requires_arg("set"),
         refused("clear", "`version` cannot be unset"), refused("add", not_a_list("version", "set")),
         refused("remove", "`version` is not a list, and cannot be unset")},
        "Get or set the version of the project");
}

// As `set` and `no_spdx` may be combined, the group cannot keep `clear` apart from them; the two
// conflicts on `clear` do so. Without them a set and a clear could arrive together, which the
// conversion to a field operation treats as an internal error.
Command license_field() {
    Command license =
        field_command("license", "License", true,
                      {set_text("LICENSE", "Set the license in the form of an SPDX license identifier"),
                       flag_arg("no_spdx", "Don't require license to be an SPDX expression").requires_arg("set"),
                       clear_flag("Remove the project's license").conflicts_with("set").conflicts_with("no_spdx"),
                       refused("add", not_a_list("license", "set")), refused("remove", not_a_list("license", "clear"))},
                      "Get or set the license of the project");
    // The alias is a second spelling for the user. The reader table lists only `license`, so that
    // must remain the command's own name.
    return std::move(license.visible_alias("licence"));
}

// The single-choice group covers `numbered` too, so it applies to printing the list and cannot be
// combined with a change. `remove` takes a position and not the text of an item; its u64 parser
// matches the std::uint64_t that read_info_list asks for.
Command list_field(std::string field, std::string group, std::string set_name, std::string add_name,
                   std::string about) {
    return field_command(
        field, std::move(group), false,
        {set_text(std::move(set_name)), clear_flag(), std::move(option_arg("add").value_name(std::move(add_name))),
         std::move(option_arg("remove").value_name("REMOVE").value_parser(u64_parser())), numbered_flag()},
        std::move(about));
}

// Fields kept up to date by other commands: every operation is refused.
struct Refusals {
    // Callers fill these by position, in the order set, clear, add, remove. All four are strings,
    // so a swapped pair would compile and show the wrong advice.
    std::string set, clear, add, remove;
};

// The four operations exist only to give their messages; a plain call, or one with `numbered`
// where that is offered, is what gets through. `field` can be moved at the end because the
// messages arrive ready-made and nothing else reads it.
Command derived_field(std::string field, std::string group, Refusals tips, bool numbered, std::string about) {
    std::vector<Arg> args{refused("set", std::move(tips.set)), refused("clear", std::move(tips.clear)),
                          refused("add", std::move(tips.add)), refused("remove", std::move(tips.remove))};
    if (numbered) args.push_back(numbered_flag());
    return field_command(std::move(field), std::move(group), false, std::move(args), std::move(about));
}

// Passes true to offer `numbered`, which the reader for `usage` fetches.
Command usage_field() {
    return derived_field("usage", "Usage",
                         {"`usage` cannot be set directly, please use `bundra add` and `bundra remove`",
                          "`usage` cannot be cleared directly, please use `bundra remove`",
                          "`usage` cannot be added to directly, please use `bundra add`",
                          "`usage` cannot be removed from directly, please use `bundra remove`"},
                         true, "Print project usages");
}

// Each message names the command that does the refused job: including files for additions,
// excluding them for removals and clearing.
Command index_field() {
    return derived_field("index", "Index",
                         {"`index` cannot be set directly, please use `bundra include` and `bundra exclude`",
                          "`index` cannot be cleared directly, please use `bundra exclude`",
                          "`index` cannot be added to directly, please use `bundra include` and `bundra exclude`",
                          "`index` cannot be removed from directly, please use `bundra exclude`"},
                         true, "Get project index");
}

// Passes false because a creation time is a single value with nothing to number. InfoCreated
// accordingly has no members, and its reader fetches nothing.
Command created_field() {
    return derived_field("created", "Created",
                         {"`created` cannot be set directly, it is automatically updated",
                          "`created` cannot be cleared, it is automatically updated",
                          "`created` cannot be added to, it is automatically updated",
                          "`created` cannot be removed from, it is automatically updated"},
                         false, "Get project metadata manifest creation time");
}

// Checksums follow the set of included files, so the advice points to the same two commands as for
// `index`.
Command checksum_field() {
    return derived_field("checksum", "Checksum",
                         {"`checksum` cannot be set directly, please use `bundra include` and `bundra exclude`",
                          "`checksum` cannot be cleared directly, please use `bundra exclude`",
                          "`checksum` cannot be added to directly, please use `bundra include`",
                          "`checksum` cannot be removed from directly, please use `bundra exclude`"},
                         true, "Get project source file checksums");
}

// The group allows several arguments, so the pairs are ruled out one by one. `release` and
// `release_custom` need `set` and exclude each other, while `set_custom` excludes all three.
// `clear` names only `set` and `set_custom`: a release needs `set`, which already conflicts with
// it. These rules concern a release the user typed; if the default counted, `set_custom` would
// always clash. The range of `release_custom` is that of std::uint32_t, so 4294967296 is refused
// instead of wrapping to 0.
Command metamodel_field() {
    return field_command(
        "metamodel", "Metamodel", true,
        {set_text("KIND", "Set a SysML v2 or KerML metamodel. To set a custom metamodel, use `--set-custom`")
             .value_parser(parse_cli_enum_value<MetamodelKind>()),
         option_arg("release", "Choose the release of the SysML v2 or KerML metamodel.\nSysML 2.0 and KerML 1.0 have "
                               "the same release dates")
             .value_name("YYYYMMXX")
             .default_value(value_text(MetamodelRelease::Release20250201))
             .value_parser(parse_cli_enum_value<MetamodelRelease>())
             .requires_arg("set"),
         option_arg("release_custom", "Choose a custom release of the SysML v2 or KerML metamodel")
             .value_name("YYYYMMXX")
             .value_parser(ranged_integer_parser<std::uint32_t>(0, 4294967295))
             .requires_arg("set")
             .conflicts_with("release"),
         option_arg("set_custom", "Set a custom metamodel. To set a SysML v2 or KerML metamodel, use `--set`")
             .value_name("METAMODEL")
             .conflicts_with("set")
             .conflicts_with("release")
             .conflicts_with("release_custom"),
         clear_flag().conflicts_with("set").conflicts_with("set_custom"),
         refused("add", not_a_list("metamodel", "set")), refused("remove", not_a_list("metamodel", "clear"))},
        "Get or set the metamodel of the project");
}

// `set` takes an explicit true or false and is not a flag, because false is a value to store and
// differs from clearing the field. The bool parser matches the type that read_boolean asks for.
Command boolean_field(std::string field, std::string group, std::string value_name, std::string about) {
    return optional_value_field(std::move(field), std::move(group),
                                set_text(std::move(value_name)).value_parser(bool_parser()), std::move(about));
}

} // namespace

// Adds the commands in the order of the InfoCommand alternatives. A new field needs a command
// here, an entry in the reader table, an alternative in the variant and an overload in the
// conversion to field operations; a command without a reader could be typed but not turned into a
// value.
Command& define_info_commands(Command& info) {
    info.subcommand(required_text_field("name", "Name", "NAME"));
    info.subcommand(required_text_field("publisher", "Publisher", "PUBLISHER"));
    info.subcommand(optional_value_field("description", "Description", set_text("DESCRIPTION"),
                                         "Get or set the description of the project"));
    info.subcommand(version_field());
    info.subcommand(license_field());
    info.subcommand(list_field("maintainer", "Maintainer", "MAINTAINER", "ADD",
                               "Get or manipulate the list of maintainers of the project"));
    // The website parser checks the address while parsing and yields the Iri that read_website
    // expects, so an invalid one is reported as a problem with the argument.
    info.subcommand(optional_value_field(
        "website", "Website",
        set_text("URI", "Set the website. Must be a valid IRI/URI/URL").value_parser(website_iri_parser()),
        "Get or set the website of the project"));
    info.subcommand(
        list_field("topic", "Topic", "TOPIC", "TOPIC", "Get or manipulate the list of topics of the project"));
    info.subcommand(usage_field());
    info.subcommand(index_field());
    info.subcommand(created_field());
    info.subcommand(metamodel_field());
    // The hyphenated name is what the user types and what the reader table uses as its key; the
    // second text is only the id of the argument group.
    info.subcommand(boolean_field("includes-derived", "IncludesDerived", "INCLUDES_DERIVED",
                                  "Get or set whether the project includes derived properties"));
    info.subcommand(boolean_field("includes-implied", "IncludesImplied", "INCLUDES_IMPLIED",
                                  "Get or set whether the project includes implied properties"));
    info.subcommand(checksum_field());
    return info;
}

} // namespace bundra::cli
