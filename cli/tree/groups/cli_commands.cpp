/*
 * Defines the top-level commands on a root and, after parsing, turns the matches of the chosen one
 * into a typed `Commands` value. Two tables tie this together by command name: one holds the
 * functions that build the commands, the other the functions that read them. A new command needs
 * an entry in both, under the same name. The readers fetch values by argument id as text, so an id
 * changed where the command is built has to be changed in its reader too.
 */
#include "cli/tree/groups/cli_commands.hpp"

#include "cli/tree/groups/information_commands.hpp"
#include "cli/tree/groups/lock_and_environment_commands.hpp"
#include "cli/tree/groups/project_setup_commands.hpp"
#include "cli/tree/groups/source_archive_commands.hpp"
#include "cli/tree/matches_reader.hpp"
#include "cli/tree/options/sync_option_args.hpp"
#include "cli/tree/subcommands/nested_command.hpp"

namespace bundra::cli {

namespace {

using std::filesystem::path;
using Read = std::expected<Commands, ParseError>;

// Shows the pattern of the readers here: take each field by its id, then let `finish` give either
// the record or a `ParseError`. The field calls return plain values, so an error comes out through
// `finish`, and a reader that takes values must end with it. The publisher is the one text read as
// required.
Read read_init(Matches& matches) {
    MatchesReader read(matches);
    command_args::Init init{
        .path = read.one<std::string>("path"),
        .name = read.one<std::string>("name"),
        .publisher = read.required<std::string>("publisher"),
        .version = read.one<std::string>("version"),
        .license = read.one<std::string>("license"),
        .init_options = {.no_semver = read.flag("no_semver"), .no_spdx = read.flag("no_spdx")},
    };
    return read.finish<Commands>(std::move(init));
}

// Keeps the words after `new` as a list, though the dispatcher answers this command with a failure
// that points to `init`.
Read read_new(Matches& matches) {
    MatchesReader read(matches);
    command_args::New command{.args = read.all<std::string>("args")};
    return read.finish<Commands>(std::move(command));
}

// The nested parsers read from the same matches as the direct fields, so the ids of the locator,
// flags and option groups must not clash with each other or with `version_constraint`.
Read read_add(Matches& matches) {
    MatchesReader read(matches);
    command_args::Add add{
        .locator = read.nested(parse_add_locator_args),
        .version_constraint = read.one<std::string>("version_constraint"),
        .flags = read.nested(parse_usage_change_flags),
        .resolution_options = read.nested(parse_resolution_options),
        .source_options = read.nested(parse_project_source_options),
    };
    return read.finish<Commands>(std::move(add));
}

// Uses the same locator and flag parsers as `add`, so a change to either affects both commands.
// There is no version constraint and there are no source options to read.
Read read_remove(Matches& matches) {
    MatchesReader read(matches);
    command_args::Remove remove{
        .locator = read.nested(parse_add_locator_args),
        .flags = read.nested(parse_usage_change_flags),
        .resolution_options = read.nested(parse_resolution_options),
    };
    return read.finish<Commands>(std::move(remove));
}

// Has a locator parser of its own, so changes to the one shared by `add` and `remove` do not reach
// it.
Read read_clone(Matches& matches) {
    MatchesReader read(matches);
    command_args::Clone clone{
        .locator = read.nested(parse_clone_locator_args),
        .target = read.one<path>("target"),
        .version = read.one<std::string>("version"),
        .no_deps = read.flag("no_deps"),
        .resolution_options = read.nested(parse_resolution_options),
    };
    return read.finish<Commands>(std::move(clone));
}

Read read_include(Matches& matches) {
    MatchesReader read(matches);
    command_args::Include include{
        .paths = read.all<path>("paths"),
        .compute_checksum = read.flag("compute_checksum"),
        .no_index_symbols = read.flag("no_index_symbols"),
    };
    return read.finish<Commands>(std::move(include));
}

Read read_exclude(Matches& matches) {
    MatchesReader read(matches);
    command_args::Exclude exclude{.paths = read.all<path>("paths")};
    return read.finish<Commands>(std::move(exclude));
}

Read read_build(Matches& matches) {
    MatchesReader read(matches);
    // `keep_index` is stored inverted: when the flag is given it reads true and `update_index`
    // becomes false; without it the index is updated.
    command_args::Build build{
        .path = read.one<path>("path"),
        .build_options = {.compression = read.required<KparCompression>("compression"),
                          .allow_path_usage = read.flag("allow_path_usage"),
                          .update_index = !read.flag("keep_index")},
    };
    return read.finish<Commands>(std::move(build));
}

Read read_publish(Matches& matches) {
    MatchesReader read(matches);
    // The index and the publishing mode are read as required, so the record has no state for a
    // missing one; the path may be absent.
    command_args::Publish publish{
        .path = read.one<path>("path"),
        .index = read.required<IndexLocationText>("index"),
        .trusted_publishing = read.required<TrustedPublishingMode>("trusted_publishing"),
    };
    return read.finish<Commands>(std::move(publish));
}

Read read_auth(Matches& matches) {
    MatchesReader read(matches);
    command_args::Auth auth{.command = read.nested(parse_auth_command)};
    return read.finish<Commands>(std::move(auth));
}

Read read_lock(Matches& matches) {
    MatchesReader read(matches);
    command_args::Lock lock{.resolution_options = read.nested(parse_resolution_options)};
    return read.finish<Commands>(std::move(lock));
}

// An optional nested tree: read only when a command of the tree was chosen.
template <class Record, class Read, class IsName>
std::expected<std::optional<Record>, ParseError> optional_nested(Matches& matches, Read read, IsName is_name) {
    // No subcommand, or one that is not in this tree, gives an empty optional and not an error. In
    // this template `Read` is the type of the reader passed in and hides the alias of the same
    // name above.
    const auto name = matches.subcommand_name();
    if (!name || !is_name(*name)) return std::optional<Record>();
    // The reader gets the same matches, not a part of them, since it looks up the chosen
    // subcommand itself. Its failure is passed on as an error, so it is never mistaken for an
    // absent subcommand.
    auto record = read(matches);
    if (!record) return std::unexpected(std::move(record.error()));
    return std::optional<Record>(std::move(*record));
}

Read read_env(Matches& matches) {
    MatchesReader read(matches);
    // The lambda fits the three-argument helper to the one-argument call that `nested` makes.
    // `env` without a subcommand leaves `command` empty.
    command_args::Env env{.command = read.nested([](Matches& m) {
        return optional_nested<EnvCommand>(m, parse_env_command, is_env_subcommand_name);
    })};
    return read.finish<Commands>(std::move(env));
}

Read read_index(Matches& matches) {
    MatchesReader read(matches);
    command_args::Index index{.command = read.nested(parse_index_command)};
    return read.finish<Commands>(std::move(index));
}

Read read_sync(Matches& matches) {
    MatchesReader read(matches);
    command_args::Sync sync{
        .resolution_options = read.nested(parse_resolution_options),
        .sync_options = read.nested(parse_sync_options),
    };
    return read.finish<Commands>(std::move(sync));
}

Read read_info(Matches& matches) {
    MatchesReader read(matches);
    // `iri` arrives as a parsed IRI, while `auto_location` stays text, because it may be a path or
    // an IRI. `command_uses_env` tests it later to decide whether the environment is needed.
    command_args::Info info{
        .path = read.one<path>("path"),
        .iri = read.one<platform::iri::Iri>("iri"),
        .auto_location = read.one<std::string>("auto_location"),
        .no_normalise = read.flag("no_normalise"),
        .resolution_options = read.nested(parse_resolution_options),
        .command = read.nested(
            [](Matches& m) { return optional_nested<InfoCommand>(m, parse_info_command, is_info_subcommand_name); }),
    };
    return read.finish<Commands>(std::move(info));
}

Read read_sources(Matches& matches) {
    MatchesReader read(matches);
    command_args::Sources sources{.sources_options = read.nested(parse_sources_options)};
    return read.finish<Commands>(std::move(sources));
}

// There are no arguments to read, so this cannot fail and needs no `MatchesReader`.
Read read_print_root(Matches&) { return command_args::PrintRoot{}; }

Read read_experimental(Matches& matches) {
    MatchesReader read(matches);
    command_args::Experimental experimental{.command = read.nested(parse_experimental_command)};
    return read.finish<Commands>(std::move(experimental));
}

// The table is built on the first call and shared afterwards. Its keys are the names as typed,
// such as `print-root` with a hyphen, and the compiler does not check that they match the names in
// `command_builders`.
const NestedReaders<Commands>& command_readers() {
    static const NestedReaders<Commands> readers{
        {"init", read_init},
        {"new", read_new},
        {"add", read_add},
        {"remove", read_remove},
        {"clone", read_clone},
        {"include", read_include},
        {"exclude", read_exclude},
        {"build", read_build},
        {"publish", read_publish},
        {"auth", read_auth},
        {"lock", read_lock},
        {"env", read_env},
        {"index", read_index},
        {"sync", read_sync},
        {"info", read_info},
        {"sources", read_sources},
        {"print-root", read_print_root},
        {"experimental", read_experimental},
    };
    return readers;
}

} // namespace

namespace {

// Holds a function instead of a finished command, so the table can be `constexpr` and a command is
// built only when it is wanted.
struct CommandBuilder {
    // Must be the command's own name, since lookups compare it exactly; an alias finds nothing.
    std::string_view name;
    Command (*build)();
    // False where one of the command's own arguments shares its id with another command's global
    // argument, which the whole tree's parse would share with the root.
    bool parses_alone = true;
};

// In the order of help.
constexpr CommandBuilder command_builders[] = {
    {"init", init_command},
    {"new", new_command},
    {"add", add_command},
    {"remove", remove_command},
    {"clone", clone_command},
    {"include", include_command},
    {"exclude", exclude_command},
    {"build", build_command},
    {"publish", publish_command, false},
    {"auth", auth_command},
    {"lock", lock_command},
    {"env", env_command},
    {"index", index_command},
    {"sync", sync_command},
    {"info", info_command},
    {"sources", sources_command},
    {"print-root", print_root_command},
    {"experimental", experimental_command},
};

} // namespace

// Builds new commands on each call and appends them, so a second call on the same root would add
// them again. The returned reference is the root passed in.
Command& define_cli_commands(Command& root) {
    for (const CommandBuilder& builder : command_builders)
        root.subcommand(builder.build());
    return root;
}

// `add` gives true and `publish` false. An unknown name also gives false, so the answer does not
// tell whether the command exists; `define_cli_command_named` does.
bool cli_command_parses_alone(std::string_view name) {
    for (const CommandBuilder& builder : command_builders) {
        if (builder.name == name) return builder.parses_alone;
    }
    return false;
}

// Builds just the matching command: for `lock` the root gains `lock` and nothing else. When no
// name matches, the root is left as it was.
bool define_cli_command_named(Command& root, std::string_view name) {
    for (const CommandBuilder& builder : command_builders) {
        if (builder.name != name) continue;
        root.subcommand(builder.build());
        return true;
    }
    return false;
}

// Expects matches from a root that these functions filled; the reader is found by the chosen
// command's name, whether the root held the whole tree or a single command.
std::expected<Commands, ParseError> parse_cli_command(Matches& matches) {
    return read_nested_command(matches, command_readers());
}

} // namespace bundra::cli
