/*
 * Turns parsed command-line arguments and field operations into short text that tests can compare
 * as plain strings. The public dump overloads visit a variant, and for commands the visitor builds
 * the text with Fields, which gathers parts in call order and joins them in braces. Option groups
 * go through dump_record and nested commands through their own dump function, so one call walks
 * the whole argument tree. Leaf values end in a text overload picked by type. Nothing is kept
 * between calls, but moving an add call changes the resulting text.
 */
#include "args_dump.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <filesystem>
#include <type_traits>

namespace bundra::cli::testing {

namespace {

// Merges several lambdas into one callable, so that std::visit picks the lambda by the type of the
// alternative. The using line puts the call operators of the bases into one overload set; without
// it a call would be ambiguous. An alternative that no lambda accepts stops the build, so a new
// command cannot be left out unnoticed.
template <class... Fns>
struct Overloaded : Fns... {
    using Fns::operator()...;
};
// clang 16 does not deduce the arguments of an aggregate yet.
template <class... Fns>
Overloaded(Fns...) -> Overloaded<Fns...>;

// One text overload per leaf type that Fields can print. A new leaf type needs an overload here,
// unless it is an enum.
std::string text(const std::string& value) { return value; }
std::string text(const std::filesystem::path& value) { return value.string(); }
std::string text(const platform::iri::Iri& value) { return value.as_str(); }
std::string text(const platform::semver::VersionReq& value) { return value.to_string(); }
std::string text(const IndexLocationText& value) { return value.text; }
std::string text(std::uint64_t value) { return std::to_string(value); }
std::string text(std::uint32_t value) { return std::to_string(value); }
// Reached for a filled std::optional<bool>; Fields::add handles a plain bool itself. Without this
// overload a bool would be ambiguous between the two integer ones.
std::string text(bool value) { return value ? "true" : "false"; }

// Enums print through value_text, so the dump shows its wording and not the number of the
// enumerator.
template <class E>
requires std::is_enum_v<E> std::string text(E value) { return value_text(value); }

// Declared ahead of the concept and of Fields, because lookup from those templates finds only the
// overloads in this namespace that are already declared.
std::string dump_record(const ResolutionOptions& options);
std::string dump_record(const ProjectSourceOptions& options);
std::string dump_record(const SourcesOptions& options);
std::string dump_record(const InstallOptions& options);
std::string dump_record(const AddProjectLocatorArgs& locator);
std::string dump_record(const ExpAddProjectLocatorArgs& locator);
std::string dump_record(const CloneProjectLocatorArgs& locator);
std::string dump_record(const IndexRemoveTarget& target);

// Holds for the option groups that have a dump_record above. Fields::add uses it to tell a group
// from a leaf value; a group missing from the list would fall through to the text branch.
template <class T>
concept Record = requires(const T& value) {
    dump_record(value);
};

// Collects "field=value" parts; absent, false and empty values are left out, and so are
// records that show nothing.
class Fields {
public:
    // Option groups pass an empty name, which makes a group without parts print as exactly "{}";
    // commands pass their own word.
    explicit Fields(std::string name) : name_(std::move(name)) {}

    // General case for a single value; the optional and vector overloads below are more
    // specialised and win for those types. The choice has to be made with if constexpr, because a
    // group has no text overload and a leaf value has no dump_record.
    template <class T>
    Fields& add(std::string_view field, const T& value) {
        if constexpr (Record<T>) {
            const std::string shown = dump_record(value);
            // A nameless Fields without parts gives "{}", so a group with nothing to show leaves
            // no trace in its parent.
            if (shown != "{}") parts_.push_back(fmt::format("{}={}", field, shown));
        } else if constexpr (std::is_same_v<T, bool>) {
            // A set flag shows its name alone, as in "no_lock", without "=true".
            if (value) parts_.push_back(std::string(field));
        } else {
            // There is no check for emptiness here: a plain zero prints as "field=0" and a plain
            // empty string as "field=".
            parts_.push_back(fmt::format("{}={}", field, text(value)));
        }
        return *this;
    }

    // An absent value adds nothing. A present one is printed whatever it holds, so an
    // optional<bool> holding false gives "field=false", unlike a plain false flag.
    template <class T>
    Fields& add(std::string_view field, const std::optional<T>& value) {
        if (value) parts_.push_back(fmt::format("{}={}", field, text(*value)));
        return *this;
    }

    // An empty list adds nothing; the items a and b under "paths" give "paths=[a, b]". Items are
    // not quoted, so one item that contains ", " reads like two.
    template <class T>
    Fields& add(std::string_view field, const std::vector<T>& values) {
        if (values.empty()) return *this;
        std::vector<std::string> shown;
        for (const T& value : values)
            shown.push_back(text(value));
        parts_.push_back(fmt::format("{}=[{}]", field, fmt::join(shown, ", ")));
        return *this;
    }

    // A nested command: its own dump after the name.
    Fields& nested(const std::string& shown) {
        // Added without a check for "{}", so a nested command stays visible even without parts, as
        // in "auth{status{}}".
        parts_.push_back(shown);
        return *this;
    }

    // Doubled braces are how fmt writes a literal brace. The name "name" with the part "set=Foo"
    // gives "name{set=Foo}".
    std::string str() const { return fmt::format("{}{{{}}}", name_, fmt::join(parts_, " ")); }

private:
    std::string name_;
    std::vector<std::string> parts_;
};

// A new member of an option group has to be added to its dump_record as well, or the tests cannot
// see it. The member's type picks the add overload, so turning a bool into an optional<bool>
// changes what a false value prints.
std::string dump_record(const ResolutionOptions& o) {
    return Fields("")
        .add("index", o.index)
        .add("default_index", o.default_index)
        .add("no_index", o.no_index)
        .add("include_std", o.include_std)
        .str();
}

std::string dump_record(const ProjectSourceOptions& o) {
    return Fields("")
        .add("from_path", o.from_path)
        .add("from_url", o.from_url)
        .add("as_editable", o.as_editable)
        .add("as_local_src", o.as_local_src)
        .add("as_local_kpar", o.as_local_kpar)
        .add("as_remote_src", o.as_remote_src)
        .add("as_remote_kpar", o.as_remote_kpar)
        .add("as_remote_git", o.as_remote_git)
        .str();
}

std::string dump_record(const SourcesOptions& o) {
    return Fields("").add("deps", o.deps).add("only_deps", o.only_deps).str();
}

std::string dump_record(const InstallOptions& o) {
    return Fields("")
        .add("allow_overwrite", o.allow_overwrite)
        .add("allow_multiple", o.allow_multiple)
        .add("no_deps", o.no_deps)
        .str();
}

std::string dump_record(const AddProjectLocatorArgs& l) {
    return Fields("").add("iri", l.iri).add("path", l.path).str();
}

std::string dump_record(const ExpAddProjectLocatorArgs& l) {
    return Fields("").add("dir", l.dir).add("kpar_path", l.kpar_path).str();
}

std::string dump_record(const CloneProjectLocatorArgs& l) {
    return Fields("").add("auto_location", l.auto_location).add("iri", l.iri).add("path", l.path).str();
}

std::string dump_record(const IndexRemoveTarget& t) {
    return Fields("").add("version", t.version).add("project", t.project).str();
}

// Gives only the inner text; DumpCommand puts it inside the braces of the outer command, as in
// "env{list{}}".
std::string dump_env(const EnvCommand& command) {
    return std::visit(
        Overloaded{
            [](const EnvInstall& c) {
                // Here "install" is both the command word and the field name of its option group,
                // so a lone no_deps flag in the group shows as "install={no_deps}" inside
                // "install{...}".
                return Fields("install")
                    .add("iri", c.iri)
                    .add("version", c.version)
                    .add("path", c.path)
                    .add("install", c.install_options)
                    .add("resolution", c.resolution_options)
                    .str();
            },
            [](const EnvUninstall& c) { return Fields("uninstall").add("iri", c.iri).add("version", c.version).str(); },
            [](const EnvList&) { return Fields("list").str(); },
            [](const EnvSources& c) {
                return Fields("sources")
                    .add("iri", c.iri)
                    .add("version", c.version)
                    .add("sources", c.sources_options)
                    .str();
            },
        },
        command);
}

std::string dump_index(const IndexCommand& command) {
    return std::visit(
        Overloaded{
            [](const IndexInit& c) { return Fields("init").add("index_root", c.index_root).str(); },
            [](const IndexAdd& c) {
                return Fields("add")
                    .add("iri", c.iri)
                    .add("kpar_path", c.kpar_path)
                    .add("index_root", c.index_root)
                    .str();
            },
            [](const IndexYank& c) {
                return Fields("yank").add("iri", c.iri).add("version", c.version).add("index_root", c.index_root).str();
            },
            [](const IndexRemove& c) {
                // The target is a group and not a leaf value, so a version 1.0 on its own shows as
                // "target={version=1.0}".
                return Fields("remove").add("iri", c.iri).add("target", c.target).add("index_root", c.index_root).str();
            },
        },
        command);
}

std::string dump_auth(const AuthCommand& command) {
    return std::visit(
        Overloaded{
            [](const AuthStatus&) { return Fields("status").str(); },
            [](const AuthLogin& c) {
                return Fields("login").add("index_url", c.index_url).add("token_stdin", c.token_stdin).str();
            },
            [](const AuthWhoami& c) { return Fields("whoami").add("index_url", c.index_url).str(); },
            [](const AuthLogout& c) { return Fields("logout").add("index_url", c.index_url).str(); },
        },
        command);
}

// Shared by maintainer and topic, which take the same five arguments. It returns the Fields and
// not a string, so the caller finishes with str(). Returning the local by name lets it be moved;
// returning the result of a chained add would copy, since add gives a reference.
Fields list_fields(std::string name, const ListFieldArgs& c) {
    Fields fields(std::move(name));
    fields.add("set", c.set).add("clear", c.clear).add("add", c.add).add("remove", c.remove);
    fields.add("numbered", c.numbered);
    return fields;
}

// The names follow the words of the command line, such as "includes-derived", while
// info_field_text spells the same field "includesDerived". A test must expect the spelling of the
// dump it calls.
std::string dump_info(const InfoCommand& command) {
    return std::visit(
        Overloaded{
            [](const InfoName& c) { return Fields("name").add("set", c.set).str(); },
            [](const InfoPublisher& c) { return Fields("publisher").add("set", c.set).str(); },
            [](const InfoDescription& c) {
                return Fields("description").add("set", c.set).add("clear", c.clear).str();
            },
            [](const InfoVersion& c) {
                return Fields("version").add("set", c.set).add("no_semver", c.no_semver).str();
            },
            [](const InfoLicense& c) {
                return Fields("license").add("set", c.set).add("no_spdx", c.no_spdx).add("clear", c.clear).str();
            },
            [](const InfoMaintainer& c) { return list_fields("maintainer", c).str(); },
            [](const InfoWebsite& c) { return Fields("website").add("set", c.set).add("clear", c.clear).str(); },
            [](const InfoTopic& c) { return list_fields("topic", c).str(); },
            [](const InfoUsage& c) { return Fields("usage").add("numbered", c.numbered).str(); },
            [](const InfoIndex& c) { return Fields("index").add("numbered", c.numbered).str(); },
            [](const InfoCreated&) { return Fields("created").str(); },
            [](const InfoMetamodel& c) {
                // Shows the arguments as given, with kind, release and custom value apart. The
                // single value they lead to is seen only in the dump of the FieldOperation.
                return Fields("metamodel")
                    .add("set", c.set)
                    .add("release", c.release)
                    .add("release_custom", c.release_custom)
                    .add("set_custom", c.set_custom)
                    .add("clear", c.clear)
                    .str();
            },
            [](const InfoIncludesDerived& c) {
                return Fields("includes-derived").add("set", c.set).add("clear", c.clear).str();
            },
            [](const InfoIncludesImplied& c) {
                return Fields("includes-implied").add("set", c.set).add("clear", c.clear).str();
            },
            [](const InfoChecksum& c) { return Fields("checksum").add("numbered", c.numbered).str(); },
        },
        command);
}

// The flags are flattened: no_lock, no_sync and no_prune print at the level of the command,
// although they sit in c.flags and its sync_options.
std::string dump_experimental(const ExperimentalCommand& command) {
    return std::visit(Overloaded{
                          [](const ExperimentalAdd& c) {
                              return Fields("add")
                                  .add("locator", c.locator)
                                  .add("no_lock", c.flags.no_lock)
                                  .add("no_sync", c.flags.no_sync)
                                  .add("no_prune", c.flags.sync_options.no_prune)
                                  .add("resolution", c.resolution_options)
                                  .str();
                          },
                          [](const ExperimentalRemove& c) {
                              return Fields("remove")
                                  .add("publisher", c.publisher)
                                  .add("name", c.name)
                                  .add("no_lock", c.flags.no_lock)
                                  .add("no_sync", c.flags.no_sync)
                                  .add("no_prune", c.flags.sync_options.no_prune)
                                  .add("resolution", c.resolution_options)
                                  .str();
                          },
                      },
                      command);
}

// Adds the nested text if a nested command was given; otherwise the outer command stands without
// it, as in "env{}". Fields comes in by non-const reference, so the caller needs a named object.
// Dump is deduced from a bare function name, which works because dump_env and dump_info are not
// overloaded.
template <class Nested, class Dump>
Fields& add_optional_nested(Fields& fields, const std::optional<Nested>& nested, Dump dump_nested) {
    if (nested) fields.nested(dump_nested(*nested));
    return fields;
}

// Visitor for the Commands variant, with one call operator per command. Where the nested command
// is required its text goes straight to nested; env and info, where it is optional, use
// add_optional_nested.
struct DumpCommand {
    // The two flags live in init_options but are printed right after version and license, next to
    // the value each belongs to.
    std::string operator()(const command_args::Init& c) const {
        return Fields("init")
            .add("path", c.path)
            .add("name", c.name)
            .add("publisher", c.publisher)
            .add("version", c.version)
            .add("no_semver", c.init_options.no_semver)
            .add("license", c.license)
            .add("no_spdx", c.init_options.no_spdx)
            .str();
    }
    std::string operator()(const command_args::New& c) const { return Fields("new").add("args", c.args).str(); }
    std::string operator()(const command_args::Add& c) const {
        return Fields("add")
            .add("locator", c.locator)
            .add("version_constraint", c.version_constraint)
            .add("no_lock", c.flags.no_lock)
            .add("no_sync", c.flags.no_sync)
            .add("no_prune", c.flags.sync_options.no_prune)
            .add("resolution", c.resolution_options)
            .add("source", c.source_options)
            .str();
    }
    std::string operator()(const command_args::Remove& c) const {
        return Fields("remove")
            .add("locator", c.locator)
            .add("no_lock", c.flags.no_lock)
            .add("no_sync", c.flags.no_sync)
            .add("no_prune", c.flags.sync_options.no_prune)
            .add("resolution", c.resolution_options)
            .str();
    }
    std::string operator()(const command_args::Clone& c) const {
        return Fields("clone")
            .add("locator", c.locator)
            .add("target", c.target)
            .add("version", c.version)
            .add("no_deps", c.no_deps)
            .add("resolution", c.resolution_options)
            .str();
    }
    std::string operator()(const command_args::Include& c) const {
        return Fields("include")
            .add("paths", c.paths)
            .add("compute_checksum", c.compute_checksum)
            .add("no_index_symbols", c.no_index_symbols)
            .str();
    }
    std::string operator()(const command_args::Exclude& c) const { return Fields("exclude").add("paths", c.paths).str(); }
    // update_index is shown inverted: a plain flag prints only when true, so update_index = true
    // prints nothing and false prints "keep_index".
    std::string operator()(const command_args::Build& c) const {
        return Fields("build")
            .add("path", c.path)
            .add("compression", c.build_options.compression)
            .add("allow_path_usage", c.build_options.allow_path_usage)
            .add("keep_index", !c.build_options.update_index)
            .str();
    }
    std::string operator()(const command_args::Publish& c) const {
        return Fields("publish")
            .add("path", c.path)
            .add("index", c.index)
            .add("trusted_publishing", c.trusted_publishing)
            .str();
    }
    std::string operator()(const command_args::Auth& c) const { return Fields("auth").nested(dump_auth(c.command)).str(); }
    std::string operator()(const command_args::Lock& c) const {
        return Fields("lock").add("resolution", c.resolution_options).str();
    }
    std::string operator()(const command_args::Env& c) const {
        Fields fields("env");
        return add_optional_nested(fields, c.command, dump_env).str();
    }
    std::string operator()(const command_args::Index& c) const {
        return Fields("index").nested(dump_index(c.command)).str();
    }
    std::string operator()(const command_args::Sync& c) const {
        return Fields("sync").add("resolution", c.resolution_options).add("no_prune", c.sync_options.no_prune).str();
    }
    // The nested command comes last, after the options of info itself. A bare name query with only
    // the path a set gives "info{path=a name{}}".
    std::string operator()(const command_args::Info& c) const {
        Fields fields("info");
        fields.add("path", c.path).add("iri", c.iri).add("auto_location", c.auto_location);
        fields.add("no_normalise", c.no_normalise).add("resolution", c.resolution_options);
        return add_optional_nested(fields, c.command, dump_info).str();
    }
    std::string operator()(const command_args::Sources& c) const {
        return Fields("sources").add("sources", c.sources_options).str();
    }
    std::string operator()(const command_args::PrintRoot&) const { return Fields("print-root").str(); }
    std::string operator()(const command_args::Experimental& c) const {
        return Fields("experimental").nested(dump_experimental(c.command)).str();
    }
};

std::string info_field_text(InfoField field) {
    // Indexed by the number of the enumerator, so it must hold one entry for each InfoField, in
    // declaration order and starting at 0. The compiler does not check this; adding or moving an
    // enumerator needs the same change here.
    static const char* const names[] = {"name",       "publisher", "description",     "version",         "license",
                                        "maintainer", "website",   "topic",           "usage",           "index",
                                        "created",    "metamodel", "includesDerived", "includesImplied", "checksum"};
    return names[static_cast<int>(field)];
}

// Whatever is not Maintainer prints as "topic", so a further ListField would need its own case.
std::string list_field_text(ListField field) { return field == ListField::Maintainer ? "maintainer" : "topic"; }

// Prints the value without its field name, which the caller adds. std::visit wants the same return
// type from each lambda, so the flag's literals are wrapped in std::string. A list keeps its
// brackets even with one item, as in "[Ann]".
std::string value_text_of(const FieldValue& value) {
    return std::visit(
        Overloaded{
            [](const std::string& text) { return text; },
            [](const std::vector<std::string>& items) { return fmt::format("[{}]", fmt::join(items, ", ")); },
            [](bool flag) { return std::string(flag ? "true" : "false"); },
        },
        value.value);
}

} // namespace

std::string dump(const Commands& command) { return std::visit(DumpCommand{}, command); }

// Joins globals, command and version in that order. Globals that show nothing are dropped together
// with their space. If config_file a.toml is the only global shown, a bare sync gives
// "{config_file=a.toml} sync{}".
std::string dump(const Args& args) {
    const GlobalOptions& g = args.global_options;
    Fields globals("");
    globals.add("verbose", g.verbose).add("quiet", g.quiet).add("no_config", g.no_config);
    globals.add("config_file", g.config_file).add("help", g.help);
    const std::string shown = globals.str();
    // Stands after the command and outside its braces, which keeps it apart from a version field
    // of the command. The space belongs to this piece, so nothing trails when there is no version.
    const std::string version = args.version ? " version=" + text(*args.version) : "";
    return (shown == "{}" ? "" : shown + " ") + dump(args.command) + version;
}

// Writes the verb first, then the field. The set form takes its field from the value, since
// FieldValue carries both. Remove prints the position as stored, so 2 gives "remove maintainer 2".
std::string dump(const FieldOperation& operation) {
    return std::visit(
        Overloaded{
            [](const FieldGet& op) { return "get " + info_field_text(op.field); },
            [](const FieldSet& op) {
                return fmt::format("set {} {}", info_field_text(op.value.field), value_text_of(op.value));
            },
            [](const FieldClear& op) { return "clear " + info_field_text(op.field); },
            [](const FieldAdd& op) {
                return fmt::format("add {} [{}]", list_field_text(op.field), fmt::join(op.items, ", "));
            },
            [](const FieldRemove& op) { return fmt::format("remove {} {}", list_field_text(op.field), op.position); },
        },
        operation);
}

} // namespace bundra::cli::testing
