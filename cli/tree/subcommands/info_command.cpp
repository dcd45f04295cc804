/*
 * Reads the matches of a field command of `info` into the struct for that field and wraps it in
 * the InfoCommand variant. One table maps the command names to readers, and serves both the
 * parsing and the test for known names. Fields with the same arguments share a reader template,
 * while the others have their own. Options that are defined only to be refused are not read here.
 */
#include "cli/tree/subcommands/info_command.hpp"

#include "cli/tree/matches_reader.hpp"
#include "cli/tree/subcommands/nested_command.hpp"

namespace bundra::cli {

namespace {

using InfoRead = std::expected<InfoCommand, ParseError>;

// For fields whose only usable argument is `set`. An absent value leaves the optional empty, which
// later means a get.
template <class Field>
InfoRead read_set_only(Matches& matches) {
    MatchesReader read(matches);
    Field field{.set = read.one<std::string>("set")};
    return read.finish<InfoCommand>(std::move(field));
}

InfoRead read_description(Matches& matches) {
    MatchesReader read(matches);
    InfoDescription field{.set = read.one<std::string>("set"), .clear = read.flag("clear")};
    return read.finish<InfoCommand>(std::move(field));
}

InfoRead read_version(Matches& matches) {
    MatchesReader read(matches);
    // `no_semver` is only recorded here; the version stays a plain text and is not checked against
    // it.
    InfoVersion field{.set = read.one<std::string>("set"), .no_semver = read.flag("no_semver")};
    return read.finish<InfoCommand>(std::move(field));
}

InfoRead read_license(Matches& matches) {
    MatchesReader read(matches);
    InfoLicense field{
        .set = read.one<std::string>("set"), .no_spdx = read.flag("no_spdx"), .clear = read.flag("clear")};
    return read.finish<InfoCommand>(std::move(field));
}

// Serves the maintainer and topic lists, whose structs inherit all their members from
// ListFieldArgs.
template <class Field>
InfoRead read_info_list(Matches& matches) {
    MatchesReader read(matches);
    // Filled by assignment because designated initializers can name only a struct's own members,
    // not those it inherits from a base.
    Field field;
    field.set = read.one<std::string>("set");
    field.clear = read.flag("clear");
    field.add = read.one<std::string>("add");
    field.remove = read.one<std::uint64_t>("remove");
    field.numbered = read.flag("numbered");
    return read.finish<InfoCommand>(std::move(field));
}

InfoRead read_website(Matches& matches) {
    MatchesReader read(matches);
    // Asks for an Iri and not a string, in step with the value parser defined for the website's
    // `set`.
    InfoWebsite field{.set = read.one<platform::iri::Iri>("set"), .clear = read.flag("clear")};
    return read.finish<InfoCommand>(std::move(field));
}

// For fields that can only be printed, with or without numbers. Their operations are all refused
// by the parser, so there is no `set` or `clear` to fetch.
template <class Field>
InfoRead read_numbered(Matches& matches) {
    MatchesReader read(matches);
    Field field;
    field.numbered = read.flag("numbered");
    return read.finish<InfoCommand>(std::move(field));
}

// `created` has no argument that can hold a value, so there is nothing to read and nothing that
// can fail.
InfoRead read_created(Matches&) { return InfoCreated{}; }

InfoRead read_metamodel(Matches& matches) {
    MatchesReader read(matches);
    // `release` can be read as required because its argument has a default: it holds a value even
    // for a plain get or a clear. It therefore does not show whether the user asked for a change;
    // `set`, `set_custom` and `clear` do.
    InfoMetamodel field{
        .set = read.one<MetamodelKind>("set"),
        .release = read.required<MetamodelRelease>("release"),
        .release_custom = read.one<std::uint32_t>("release_custom"),
        .set_custom = read.one<std::string>("set_custom"),
        .clear = read.flag("clear"),
    };
    return read.finish<InfoCommand>(std::move(field));
}

template <class Field>
InfoRead read_boolean(Matches& matches) {
    MatchesReader read(matches);
    Field field;
    // Keeps three cases apart: true, false and not given. Reading it as a flag would merge false
    // with not given.
    field.set = read.one<bool>("set");
    field.clear = read.flag("clear");
    return read.finish<InfoCommand>(std::move(field));
}

// Each key must equal the name of a command added by define_info_commands. Templates are
// instantiated per field so that every entry yields its own alternative of the variant.
const NestedReaders<InfoCommand>& info_readers() {
    static const NestedReaders<InfoCommand> readers{
        {"name", read_set_only<InfoName>},
        {"publisher", read_set_only<InfoPublisher>},
        {"description", read_description},
        {"version", read_version},
        {"license", read_license},
        {"maintainer", read_info_list<InfoMaintainer>},
        {"website", read_website},
        {"topic", read_info_list<InfoTopic>},
        {"usage", read_numbered<InfoUsage>},
        {"index", read_numbered<InfoIndex>},
        {"created", read_created},
        {"metamodel", read_metamodel},
        {"includes-derived", read_boolean<InfoIncludesDerived>},
        {"includes-implied", read_boolean<InfoIncludesImplied>},
        {"checksum", read_numbered<InfoChecksum>},
    };
    return readers;
}

} // namespace

// Asks the same table that parsing uses, so a name accepted here has a reader.
bool is_info_subcommand_name(std::string_view name) { return has_reader(info_readers(), name); }

std::expected<InfoCommand, ParseError> parse_info_command(Matches& matches) {
    return read_nested_command(matches, info_readers());
}

} // namespace bundra::cli
