/*
 * Defines the commands nested under `index` (`init`, `add`, `yank`, `remove`) and reads their
 * matches into the IndexCommand variant. Each command has a builder that declares its arguments
 * and a reader that fetches them by the same ids and with the types their value parsers produce. A
 * table keyed by command name selects the reader. What to remove is declared and read by its own
 * pair of functions, which `remove` plugs into both halves.
 */
#include "cli/tree/subcommands/index_commands.hpp"

#include "cli/tree/arg_builders.hpp"
#include "cli/tree/matches_reader.hpp"
#include "cli/tree/subcommands/nested_command.hpp"

namespace bundra::cli {

namespace {

using std::filesystem::path;

constexpr const char* index_root_help = "Path to the index directory. If not provided, current working directory is "
                                        "used";

// Shared by all four commands, so the id and the path parser stay the same wherever a reader asks
// for `index_root` as a path. Only `init` passes its own help, to add the note on creating the
// directory.
Arg index_root_arg(std::string help = index_root_help) {
    return option_arg("index_root", std::move(help)).value_parser(path_parser());
}

Command index_init_command() {
    Command init("init");
    // The group names `index_root` before that argument is added. Groups refer to arguments by id,
    // so the two spellings must agree.
    init.group(ArgGroup("Init").arg("index_root").multiple());
    init.arg(index_root_arg(std::string(index_root_help) + ".\nIf the directory does not exist, it is created"));
    return std::move(init.about("Create a local bundra index"));
}

Command index_add_command() {
    Command add("add");
    add.group(ArgGroup("Add").args({"iri", "kpar_path", "index_root"}).multiple());
    // Not marked required, unlike in `yank` and `remove`: the identifier can be derived from the
    // project, so IndexAdd keeps it optional.
    add.arg(positional_arg("iri", "Project identifier. Default is `pkg:bundra/<publisher>/<name>`, if publisher "
                                  "is\nspecified in .project.json. Omitting both publisher and IRI is an error"));
    add.arg(option_arg("kpar_path", "Path to KPAR").value_parser(path_parser()).required());
    add.arg(index_root_arg());
    return std::move(add.about("Add a KPAR to a local bundra index"));
}

Command index_yank_command() {
    Command yank("yank");
    yank.group(ArgGroup("Yank").args({"iri", "version", "index_root"}).multiple());
    yank.arg(positional_arg("iri", "Project identifier").required());
    yank.arg(option_arg("version", "Version to yank").required());
    yank.arg(index_root_arg());
    return std::move(yank.about("Yank a project version from a local index. The yanked version will still be "
                                "available\nand used to sync from an existing lockfile, but new lockfiles will not "
                                "use it.\nA yanked version cannot be un-yanked"));
}

Command index_remove_command() {
    Command remove("remove");
    remove.group(ArgGroup("Remove").multiple());
    remove.arg(positional_arg("iri", "Project identifier").required());
    // Adds the choice between one version and the whole project, with its own group. The reader
    // picks up the same two arguments through parse_index_remove_target.
    define_index_remove_target_args(remove);
    remove.arg(index_root_arg());
    return std::move(remove.about(
        "Remove a project or a specific version of a project from a local bundra index.\nThis breaks the existing "
        "lockfiles which use the to-be-removed project or version.\nInstead it is recommended to yank a specific "
        "version and release a new fixed version.\nProject or version removal cannot be undone"));
}

std::expected<IndexCommand, ParseError> read_index_init(Matches& matches) {
    MatchesReader read(matches);
    // A missing `index_root` stays empty here; no default path is filled in while parsing.
    IndexInit init{.index_root = read.one<path>("index_root")};
    return read.finish<IndexCommand>(std::move(init));
}

std::expected<IndexCommand, ParseError> read_index_add(Matches& matches) {
    MatchesReader read(matches);
    // `required` matches the arguments that the builder marks as required, and `one` those that
    // may be absent. Making `kpar_path` optional in the builder would mean changing the read and
    // the field as well.
    IndexAdd add{
        .iri = read.one<std::string>("iri"),
        .kpar_path = read.required<path>("kpar_path"),
        .index_root = read.one<path>("index_root"),
    };
    return read.finish<IndexCommand>(std::move(add));
}

std::expected<IndexCommand, ParseError> read_index_yank(Matches& matches) {
    MatchesReader read(matches);
    IndexYank yank{
        .iri = read.required<std::string>("iri"),
        .version = read.required<std::string>("version"),
        .index_root = read.one<path>("index_root"),
    };
    return read.finish<IndexCommand>(std::move(yank));
}

std::expected<IndexCommand, ParseError> read_index_remove(Matches& matches) {
    MatchesReader read(matches);
    // The nested parser works on the matches of `remove` itself, since `version` and `project` are
    // arguments of this command and not of a further subcommand.
    IndexRemove remove{
        .iri = read.required<std::string>("iri"),
        .target = read.nested(parse_index_remove_target),
        .index_root = read.one<path>("index_root"),
    };
    return read.finish<IndexCommand>(std::move(remove));
}

const NestedReaders<IndexCommand>& index_readers() {
    // A new index command needs an entry here, a builder added in define_index_commands and an
    // alternative in IndexCommand. The static is built once, on the first call.
    static const NestedReaders<IndexCommand> readers{
        {"init", read_index_init},
        {"add", read_index_add},
        {"yank", read_index_yank},
        {"remove", read_index_remove},
    };
    return readers;
}

} // namespace

Command& define_index_commands(Command& index) {
    index.subcommand(index_init_command());
    index.subcommand(index_add_command());
    index.subcommand(index_yank_command());
    index.subcommand(index_remove_command());
    return index;
}

Command& define_index_remove_target_args(Command& remove) {
    // The group is required and, unlike the others here, not marked multiple: the user has to
    // choose between `version` and `project`. This is what lets IndexRemoveTarget stand for either
    // one version or the whole project.
    remove.group(ArgGroup("IndexRemoveTarget").args({"version", "project"}).required());
    remove.arg(option_arg("version", "Version to remove"));
    remove.arg(flag_arg("project", "Remove the whole project"));
    return remove;
}

std::expected<IndexCommand, ParseError> parse_index_command(Matches& matches) {
    return read_nested_command(matches, index_readers());
}

std::expected<IndexRemoveTarget, ParseError> parse_index_remove_target(Matches& matches) {
    MatchesReader read(matches);
    // Leaves `version` empty when the whole project is chosen. The rule that one of the two is
    // given rests on the argument group, as nothing here checks it again.
    IndexRemoveTarget target{.version = read.one<std::string>("version"), .project = read.flag("project")};
    return read.finish(std::move(target));
}

} // namespace bundra::cli
