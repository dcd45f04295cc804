#pragma once

#include "cli/parser/arg.hpp"
#include "cli/parser/arg_group.hpp"
#include "cli/parser/styled_text.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bundra::cli {

// A command of the tree: its texts, arguments, groups and subcommands. Built fluently, then
// completed once by `build` (which the parser and the help renderer call), which hands global
// arguments and styles down the tree and adds the `help` subcommand.
class Command {
public:
    explicit Command(std::string name) : name_(std::move(name)) {}

    Command& about(std::string text);
    Command& long_about(std::string text);
    Command& version(std::string text);
    Command& author(std::string text);
    Command& help_template(std::string text);
    Command& alias(std::string name);
    Command& visible_alias(std::string name);
    Command& hide(bool yes = true);
    Command& subcommand_required(bool yes = true);
    Command& arg_required_else_help(bool yes = true);
    Command& disable_help_subcommand(bool yes = true);
    Command& styles(Styles styles);
    Command& arg(Arg arg);
    Command& group(ArgGroup group);
    Command& subcommand(Command command);

    // Idempotent; the tree must not change afterwards.
    void build();

    const std::string& name() const { return name_; }
    const std::string& bin_name() const { return bin_name_; }
    const std::string& about() const { return about_; }
    const std::string& long_about() const { return long_about_; }
    const std::optional<std::string>& version() const { return version_; }
    const std::optional<std::string>& author() const { return author_; }
    const std::optional<std::string>& help_template() const { return template_; }
    bool is_hidden() const { return hidden_; }
    bool is_subcommand_required() const { return subcommand_required_; }
    bool is_arg_required_else_help() const { return arg_required_else_help_; }
    const Styles& styles() const { return styles_; }
    const std::vector<Arg>& args() const { return args_; }
    const std::vector<ArgGroup>& groups() const { return groups_; }
    const std::vector<Command>& subcommands() const { return subcommands_; }
    bool is_help_subcommand() const { return is_help_subcommand_; }

    bool answers_to(std::string_view word) const;
    std::vector<std::string> visible_aliases() const;
    const Command* find_subcommand(std::string_view word) const;
    const Arg* find_arg(std::string_view id) const;
    const Arg* find_long(std::string_view name) const;
    const Arg* find_short(char name) const;
    const ArgGroup* find_group(std::string_view id) const;
    std::vector<const Arg*> positionals() const;
    // Position of a positional among the command's positionals, counted from 0.
    std::size_t positional_index(std::string_view id) const;
    std::vector<std::string> groups_of(std::string_view arg_id) const;
    bool has_visible_subcommands() const;
    // "--help" when an argument asks for help, else "help" when a help subcommand exists.
    std::optional<std::string> help_hint() const;

private:
    void add_membership_groups();
    void add_help_subcommand();
    void hand_down(Command& child) const;

    std::string name_;
    std::string bin_name_;
    std::string about_;
    std::string long_about_;
    std::optional<std::string> version_;
    std::optional<std::string> author_;
    std::optional<std::string> template_;
    std::vector<std::pair<std::string, bool>> aliases_;
    bool hidden_ = false;
    bool subcommand_required_ = false;
    bool arg_required_else_help_ = false;
    bool disable_help_subcommand_ = false;
    bool is_help_subcommand_ = false;
    bool built_ = false;
    Styles styles_;
    std::vector<Arg> args_;
    std::vector<ArgGroup> groups_;
    std::vector<Command> subcommands_;
};

} // namespace bundra::cli
