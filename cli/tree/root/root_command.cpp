#include "cli/tree/root/root_command.hpp"

#include "cli/tree/groups/cli_commands.hpp"
#include "cli/tree/options/global_options.hpp"
#include "cli/tree/site_addresses.hpp"

#include <fmt/format.h>

namespace bundra::cli {

namespace {

constexpr const char* about_text = "A package manager for SysML v2 and KerML";

constexpr const char* root_help_template = "{before-help}{about-with-newline}\n{usage-heading} {usage}\n\n{all-args}"
                                           "\n\n{name} v{version}\nDeveloped by: {author-with-newline}\n{after-help}";

std::string long_about_text() {
    return fmt::format(
        "{}\n\nDocumentation:\n<{}>\nPackage index and more information:\n<{}>\nProject repository:\n<{}>", about_text,
        documentation_url(), index_site_url(), repository_url());
}

platform::log::Style style(const char* start) { return {start, "\x1b[0m"}; }

} // namespace

Styles cli_styles() {
    const auto bold_green = style("\x1b[1m\x1b[32m");
    const auto bold_cyan = style("\x1b[1m\x1b[36m");
    return Styles{
        .header = bold_green,
        .usage = bold_green,
        .literal = bold_cyan,
        .placeholder = style("\x1b[36m"),
        .error = style("\x1b[1m\x1b[31m"),
        .valid = bold_cyan,
        .invalid = style("\x1b[1m\x1b[33m"),
        .context = platform::log::Style::plain(),
    };
}

namespace {

// Everything of the root but its top-level commands, which `add_commands` appends.
template <class AddCommands>
Command& define_root(Command& command, AddCommands&& add_commands) {
    command.group(ArgGroup("Args").multiple());
    define_global_options(command);
    add_commands(command);
    command.subcommand_required().arg_required_else_help();
    command.arg(Arg("version")
                    .short_name('V')
                    .long_name("version")
                    .action(ArgAction::Version)
                    .value_name("VERSION")
                    .help("Display the bundra version"));
    command.about(about_text).long_about(long_about_text());
    command.version(bundra_version);
    command.styles(cli_styles());
    command.author("The Bundra developers");
    command.help_template(root_help_template);
    return command;
}

} // namespace

Command build_cli_command() {
    Command root("bundra");
    define_cli_root_args(root);
    return root;
}

Command& define_cli_root_args(Command& command) {
    return define_root(command, [](Command& root) { define_cli_commands(root); });
}

std::optional<Command> build_cli_command_with_only(std::string_view name) {
    if (!cli_command_parses_alone(name)) return std::nullopt;
    Command root("bundra");
    define_root(root, [&](Command& command) { define_cli_command_named(command, name); });
    return root;
}

} // namespace bundra::cli
