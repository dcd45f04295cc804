/*
 * Fills in a command tree through fluent setters, finishes it with one top-down pass, and then
 * answers lookups over the result. The pass completes a command's own arguments, creates the
 * groups they name and appends the `help` subcommand before it turns to the children, so that they
 * inherit finished data. Lookups scan in declaration order and return pointers into the command's
 * own vectors, which stay good only while those vectors are left alone. Setters therefore belong
 * before `build`, and lookups after it.
 */
#include "cli/parser/command.hpp"

#include <algorithm>

namespace bundra::cli {

Command& Command::about(std::string text) {
    about_ = std::move(text);
    return *this;
}

Command& Command::long_about(std::string text) {
    long_about_ = std::move(text);
    return *this;
}

Command& Command::version(std::string text) {
    version_ = std::move(text);
    return *this;
}

Command& Command::author(std::string text) {
    author_ = std::move(text);
    return *this;
}

Command& Command::help_template(std::string text) {
    template_ = std::move(text);
    return *this;
}

Command& Command::alias(std::string name) {
    aliases_.emplace_back(std::move(name), false);
    return *this;
}

Command& Command::visible_alias(std::string name) {
    aliases_.emplace_back(std::move(name), true);
    return *this;
}

Command& Command::hide(bool yes) {
    hidden_ = yes;
    return *this;
}

Command& Command::subcommand_required(bool yes) {
    subcommand_required_ = yes;
    return *this;
}

Command& Command::arg_required_else_help(bool yes) {
    arg_required_else_help_ = yes;
    return *this;
}

Command& Command::disable_help_subcommand(bool yes) {
    disable_help_subcommand_ = yes;
    return *this;
}

Command& Command::styles(Styles styles) {
    styles_ = std::move(styles);
    return *this;
}

Command& Command::arg(Arg arg) {
    args_.push_back(std::move(arg));
    return *this;
}

Command& Command::group(ArgGroup group) {
    groups_.push_back(std::move(group));
    return *this;
}

Command& Command::subcommand(Command command) {
    subcommands_.push_back(std::move(command));
    return *this;
}

// Steps run in a fixed order: `help` joins `subcommands_` before the loop, so it is handed its
// path, styles and global arguments like its siblings. `hand_down` must precede `child.build()`,
// because a built child returns at once and would never complete or group the arguments it
// receives.
void Command::build() {
    if (built_) return;
    built_ = true;
    // Empty only for the root: a child already has its full path from `hand_down`.
    if (bin_name_.empty()) bin_name_ = name_;
    for (Arg& arg : args_)
        arg.complete();
    add_membership_groups();
    add_help_subcommand();
    for (Command& child : subcommands_) {
        hand_down(child);
        child.build();
    }
}

// Groups named only through an argument's membership exist all the same.
void Command::add_membership_groups() {
    for (const Arg& arg : args_) {
        for (const std::string& group_id : arg.groups()) {
            auto group =
                std::find_if(groups_.begin(), groups_.end(), [&](const ArgGroup& g) { return g.id() == group_id; });
            if (group == groups_.end()) {
                groups_.push_back(ArgGroup(group_id));
                // `push_back` may move the vector's storage, so the iterator is taken afresh.
                group = std::prev(groups_.end());
            }
            const auto& members = group->members();
            // An argument may be listed by the group and also name the group itself; it is added
            // once.
            if (std::find(members.begin(), members.end(), arg.id()) == members.end()) group->arg(arg.id());
        }
    }
}

void Command::add_help_subcommand() {
    // A command without subcommands gets no `help`, which also ends the recursion at `help`
    // itself.
    if (disable_help_subcommand_ || subcommands_.empty()) return;
    Command help("help");
    help.about("Print this message or the help of the given subcommand(s)");
    help.arg(Arg("subcommand")
                 .action(ArgAction::Append)
                 .num_args(0, ValueRange::unbounded)
                 .value_name("COMMAND")
                 .help("Print help for the subcommand(s)"));
    help.is_help_subcommand_ = true;
    subcommands_.push_back(std::move(help));
}

// Gives a child its full path, so `add` under `app` becomes `app add`, and replaces its styles. A
// child's own argument with the same id wins over the global one. The copies stay global, so the
// child's `build` passes them on to the next level.
void Command::hand_down(Command& child) const {
    child.bin_name_ = bin_name_ + " " + child.name_;
    child.styles_ = styles_;
    for (const Arg& arg : args_) {
        if (arg.is_global() && child.find_arg(arg.id()) == nullptr) child.args_.push_back(arg);
    }
}

bool Command::answers_to(std::string_view word) const {
    return word == name_ ||
           std::any_of(aliases_.begin(), aliases_.end(), [&](const auto& a) { return a.first == word; });
}

std::vector<std::string> Command::visible_aliases() const {
    std::vector<std::string> names;
    for (const auto& [name, visible] : aliases_) {
        if (visible) names.push_back(name);
    }
    return names;
}

const Command* Command::find_subcommand(std::string_view word) const {
    for (const Command& child : subcommands_) {
        if (child.answers_to(word)) return &child;
    }
    return nullptr;
}

const Arg* Command::find_arg(std::string_view id) const {
    for (const Arg& arg : args_) {
        if (arg.id() == id) return &arg;
    }
    return nullptr;
}

const Arg* Command::find_long(std::string_view name) const {
    for (const Arg& arg : args_) {
        if (arg.answers_to_long(name)) return &arg;
    }
    return nullptr;
}

// `name` must not be 0, the value an argument without a short name holds.
const Arg* Command::find_short(char name) const {
    for (const Arg& arg : args_) {
        if (arg.short_name() == name) return &arg;
    }
    return nullptr;
}

const ArgGroup* Command::find_group(std::string_view id) const {
    for (const ArgGroup& group : groups_) {
        if (group.id() == id) return &group;
    }
    return nullptr;
}

std::vector<const Arg*> Command::positionals() const {
    std::vector<const Arg*> found;
    for (const Arg& arg : args_) {
        if (arg.is_positional()) found.push_back(&arg);
    }
    return found;
}

// An id that is not a positional yields the number of positionals. With `--x`, `A` and `B`
// declared, `B` gives 1 and `--x` gives 2.
std::size_t Command::positional_index(std::string_view id) const {
    const auto found = positionals();
    const auto at = std::find_if(found.begin(), found.end(), [&](const Arg* arg) { return arg->id() == id; });
    return static_cast<std::size_t>(at - found.begin());
}

std::vector<std::string> Command::groups_of(std::string_view arg_id) const {
    std::vector<std::string> found;
    for (const ArgGroup& group : groups_) {
        const auto& members = group.members();
        if (std::find(members.begin(), members.end(), arg_id) != members.end()) found.push_back(group.id());
    }
    return found;
}

bool Command::has_visible_subcommands() const {
    return std::any_of(subcommands_.begin(), subcommands_.end(), [](const Command& c) { return !c.is_hidden(); });
}

// Needs a built command, since `action()` reads an optional that `complete` fills. The first help
// argument with a name decides, its long form before its short one, as in `--help` before `-h`.
std::optional<std::string> Command::help_hint() const {
    for (const Arg& arg : args_) {
        const ArgAction action = arg.action();
        if (action != ArgAction::Help && action != ArgAction::HelpShort && action != ArgAction::HelpLong) continue;
        if (arg.long_name()) return "--" + *arg.long_name();
        if (arg.short_name() != 0) return std::string("-") + arg.short_name();
    }
    if (!disable_help_subcommand_ && !subcommands_.empty()) return "help";
    return std::nullopt;
}

} // namespace bundra::cli
