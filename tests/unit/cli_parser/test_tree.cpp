#include "test_tree.hpp"

#include "cli/parser/parser.hpp"

#include <filesystem>

namespace bundra::cli::testing {

namespace {

Arg flag(std::string id, std::string long_name, std::string help) {
    Arg arg(std::move(id));
    arg.long_name(std::move(long_name)).action(ArgAction::SetTrue).help(std::move(help));
    return arg;
}

Arg option(std::string id, std::string long_name, std::string help) {
    Arg arg(std::move(id));
    arg.long_name(std::move(long_name)).help(std::move(help));
    return arg;
}

Arg global_option(Arg arg) {
    arg.global().help_heading("Global options");
    return arg;
}

void add_global_options(Command& root) {
    root.group(ArgGroup("GlobalOptions").args({"verbose", "quiet", "no_config", "config_file", "help"}).multiple());
    root.arg(global_option(flag("verbose", "verbose", "Use verbose output").short_name('v').group("log-level")));
    root.arg(global_option(flag("quiet", "quiet", "Do not output log messages").short_name('q').group("log-level")));
    root.arg(global_option(
        flag("no_config", "no-config", "Disable discovery of configuration files").env("BUNDRA_TEST_NO_CONFIG")));
    root.arg(global_option(option("config_file", "config-file", "Give path to `bundra.toml` to use for configuration")
                               .env("BUNDRA_TEST_CONFIG_FILE")));
    root.arg(
        global_option(Arg("help").short_name('h').long_name("help").action(ArgAction::HelpLong).help("Print help")));
}

void add_resolution_options(Command& command) {
    command.arg(option("index", "index", "Comma-delimited list of index URLs")
                    .action(ArgAction::Append)
                    .num_args(0, ValueRange::unbounded)
                    .value_delimiter(',')
                    .env("BUNDRA_TEST_INDEX")
                    .global()
                    .help_heading("Resolution options"));
    command.arg(flag("no_index", "no-index", "Do not use any index")
                    .conflicts_with("index")
                    .global()
                    .help_heading("Resolution options"));
}

// An IRI when the word has a scheme; `<publisher>/<name>` becomes a package IRI.
ValueParser locator_parser() {
    return ValueParser([](std::string_view word, ValueSource) -> ParseResult {
        if (word.find(':') != std::string_view::npos) return AnyValue::of(std::string(word));
        const auto slash = word.find('/');
        if (slash != std::string_view::npos && slash > 0 && word.find('.') == std::string_view::npos) {
            return AnyValue::of("pkg:bundra/" + std::string(word));
        }
        StyledText reason("relative URL without a base\n");
        reason.push("hint:", StyleRole::Header).push(" if you wanted to use a path, use `--path` instead");
        return std::unexpected(ValueError::validation(reason));
    });
}

Command init_command() {
    Command init("init");
    init.arg(Arg("path").help("The path to use for the project"));
    init.arg(option("publisher", "publisher", "The publisher of the project").required());
    init.arg(option("version", "version", "Set the version"));
    init.arg(flag("no_semver", "no-semver", "Don't require SemVer").requires_arg("version"));
    init.arg(option("license", "license", "Set the license").alias("licence"));
    init.arg(flag("no_spdx", "no-spdx", "Don't require SPDX").requires_arg("license"));
    return init.about("Create a new project");
}

Command new_command() {
    Command command("new");
    command.arg(Arg("args").num_args(1, ValueRange::unbounded).allow_hyphen_values().trailing_var_arg());
    return command.hide();
}

Command add_command() {
    Command add("add");
    add.group(ArgGroup("Locator").args({"iri", "path"}).required());
    add.arg(Arg("iri").value_parser(locator_parser()).help("IRI or `<publisher>/<name>` shorthand"));
    add.arg(option("path", "path", "Path to the project")
                .short_name('p')
                .value_parser(path_parser())
                .long_help("Path to the project.\n\nDeprecation notice: prefer a workspace"));
    add.arg(Arg("version_constraint").help("A constraint on the allowed versions"));
    add.arg(flag("no_lock", "no-lock", "Do not lock"));
    add_resolution_options(add);
    return add.about("Add usage to project information");
}

Command remove_command() {
    Command remove("remove");
    remove.arg(Arg("iri").value_parser(locator_parser()).required().help("IRI of the usage to remove"));
    return remove.alias("rm").about("Remove usage from project information");
}

Command clone_command() {
    Command clone("clone");
    clone.arg(Arg("locator").help("Where to clone from"));
    clone.arg(option("target", "target", "Path to clone into").short_name('t').value_parser(path_parser()));
    return clone.about("Clone a project to a specified directory.\nEquivalent to manually downloading it");
}

Command build_command() {
    Command build("build");
    build.arg(option("compression", "compression", "Method to compress the files in the KPAR")
                  .short_name('c')
                  .default_value("deflated")
                  .value_parser(enum_parser<Compression>(
                      {{Compression::Stored, {"stored", "Store the files as is", {}, false}},
                       {Compression::Deflated, {"deflated", "Compress the files using Deflate", {}, false}}})));
    return build.about("Build a KerML Project Archive (KPAR)");
}

Command publish_command() {
    Command publish("publish");
    publish.arg(option("mode", "trusted-publishing", "How to use CI trusted publishing")
                    .value_name("MODE")
                    .default_value("auto")
                    .value_parser(enum_parser<Publishing>({{Publishing::Auto, {"auto", "", {}, false}},
                                                           {Publishing::Always, {"always", "", {}, false}},
                                                           {Publishing::Never, {"never", "", {"false"}, false}}})));
    publish.arg(option("retries", "retries", "Upload attempts").value_parser(u64_parser()));
    return publish.about("Publish a KPAR to a bundra package index");
}

Command auth_command() {
    Command auth("auth");
    auth.subcommand(Command("status").about("Show the credentials"));
    Command login("login");
    login.arg(Arg("index_url").help("Index URL to log in to"));
    login.arg(flag("token_stdin", "token-stdin", "Read the token from standard input"));
    auth.subcommand(login.about("Store a bearer token for an index"));
    return auth.about("Manage stored credentials").subcommand_required().arg_required_else_help();
}

Command sync_command() {
    Command sync("sync");
    add_resolution_options(sync);
    sync.arg(flag("no_prune", "no-prune", "Don't remove projects that are no longer needed"));
    sync.arg(Arg("debug").short_name('d').action(ArgAction::Count).help("More detail per occurrence"));
    return sync.about("Sync `.bundra` to lockfile");
}

Command refusing_field(std::string name) {
    Command field(name);
    field.group(ArgGroup("Field").args({"set", "clear"}));
    field.arg(option("set", "set", "").value_name("NAME"));
    field.arg(option("clear", "clear", "")
                  .num_args(0)
                  .default_missing_value("None")
                  .hide()
                  .value_parser(refusing_parser("`" + name + "` cannot be unset")));
    return field.about("Get or set the " + name + " of the project");
}

Command metamodel_field() {
    Command field("metamodel");
    field.arg(option("set", "set", "Set a SysML v2 or KerML metamodel")
                  .value_name("KIND")
                  .value_parser(enum_parser<MetamodelKind>({{MetamodelKind::SysML, {"sysml", "SysML v2", {}, false}},
                                                            {MetamodelKind::KerML, {"kerml", "KerML", {}, false}}})));
    field.arg(option("release", "release", "Choose the release")
                  .value_name("YYYYMMXX")
                  .default_value("20250201")
                  .requires_arg("set"));
    field.arg(option("release_custom", "release-custom", "Choose a custom release")
                  .value_name("YYYYMMXX")
                  .requires_arg("set")
                  .conflicts_with("release")
                  .value_parser(ranged_integer_parser<std::uint32_t>(0, 4294967295)));
    return field.about("Get or set the metamodel of the project");
}

Command info_command() {
    Command info("info");
    info.arg(option("path", "path", "Use the project at the given path").short_name('p').group("location"));
    info.arg(option("iri", "iri", "Use the project with the given IRI")
                 .short_name('i')
                 .visible_alias("uri")
                 .visible_alias("url")
                 .group("location"));
    info.arg(flag("no_normalise", "no-normalise", "Do not normalise").visible_alias("no-normalize"));
    add_resolution_options(info);
    info.subcommand(refusing_field("name"));
    info.subcommand(metamodel_field());
    Command license("license");
    info.subcommand(license.visible_alias("licence").about("Get or set the license of the project"));
    return info.about("Describe or modify a project");
}

Command env_command() {
    Command env("env");
    env.subcommand(Command("list").about("List projects installed in `.bundra`"));
    return env.about("Create a local `.bundra` directory");
}

std::string value_text(const AnyValue& value) {
    if (const auto* text = value.get_if<std::string>()) return *text;
    if (const auto* path = value.get_if<std::filesystem::path>()) return "path:" + path->string();
    if (const auto* flag = value.get_if<bool>()) return *flag ? "true" : "false";
    if (const auto* count = value.get_if<std::uint8_t>()) return std::to_string(*count);
    if (const auto* number = value.get_if<std::uint64_t>()) return std::to_string(*number);
    if (const auto* number = value.get_if<std::uint32_t>()) return std::to_string(*number);
    if (const auto* compression = value.get_if<Compression>()) {
        return *compression == Compression::Stored ? "Stored" : "Deflated";
    }
    if (const auto* mode = value.get_if<Publishing>()) {
        return *mode == Publishing::Auto ? "Auto" : *mode == Publishing::Always ? "Always" : "Never";
    }
    if (const auto* kind = value.get_if<MetamodelKind>()) return *kind == MetamodelKind::SysML ? "SysML" : "KerML";
    return "?" + value.type_name();
}

std::string matched_text(const MatchedArg& matched) {
    std::vector<std::string> values;
    for (const auto& occurrence : matched.occurrences) {
        for (const AnyValue& value : occurrence)
            values.push_back(value_text(value));
    }
    std::string text = values.size() == 1 ? values.front() : "[";
    if (values.size() != 1) {
        for (std::size_t i = 0; i < values.size(); ++i)
            text += (i == 0 ? "" : ",") + values[i];
        text += "]";
    }
    if (matched.source == ValueSource::EnvVariable) text += "(env)";
    if (matched.source == ValueSource::DefaultValue) text += "(default)";
    return text;
}

bool is_quiet_default(const MatchedArg& matched) {
    if (matched.source != ValueSource::DefaultValue || matched.occurrences.size() != 1) return false;
    const auto& values = matched.occurrences.front();
    if (values.size() != 1) return false;
    const auto* flag = values.front().get_if<bool>();
    const auto* count = values.front().get_if<std::uint8_t>();
    return (flag != nullptr && !*flag) || (count != nullptr && *count == 0);
}

} // namespace

Command test_tree() {
    Command root("bundra");
    add_global_options(root);
    for (Command command : {init_command(), new_command(), add_command(), remove_command(), clone_command(),
                            build_command(), publish_command(), auth_command(), sync_command(), info_command(),
                            env_command(), Command("print-root").about("Prints the root directory")}) {
        root.subcommand(std::move(command));
    }
    root.subcommand_required().arg_required_else_help();
    root.arg(Arg("version")
                 .short_name('V')
                 .long_name("version")
                 .action(ArgAction::Version)
                 .help("Display the bundra version"));
    root.about("A package manager for SysML v2 and KerML")
        .long_about("A package manager for SysML v2 and KerML\n\nDocumentation:\n<https://docs.bundra.example/>")
        .version("0.2.1")
        .author("The Bundra developers")
        .help_template("{before-help}{about-with-newline}\n{usage-heading} {usage}\n\n{all-args}\n\n{name} "
                       "v{version}\nDeveloped by: {author-with-newline}\n{after-help}");
    return root;
}

std::string dump(const Matches& matches) {
    std::string text = "{";
    bool first = true;
    for (const std::string& id : matches.ids()) {
        const MatchedArg& matched = *matches.find(id);
        if (is_quiet_default(matched)) continue;
        text += (first ? "" : " ") + id + "=" + matched_text(matched);
        first = false;
    }
    text += "}";
    if (const auto name = matches.subcommand_name()) text += " " + *name + dump(*matches.subcommand_matches());
    return text;
}

Outcome run(const std::vector<std::string>& words) {
    Command root = test_tree();
    auto matches = parse_command_line(root, words);
    if (matches) return {0, false, dump(*matches)};
    return {matches.error().exit_code(), matches.error().use_stderr(), matches.error().render(false)};
}

} // namespace bundra::cli::testing
