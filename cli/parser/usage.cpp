/*
 * Builds the usage lines of help and errors, and the list of arguments still missing. The ids of
 * required arguments and groups, as required_graph collects them, are widened by unrolled with
 * what they require in turn and then become display forms, groups first so that their members are
 * not shown again on their own. usage_with_title picks between the general line of help_usage and
 * the narrower one of smart_usage, which centres on what was used. Options and groups keep the
 * order of the ids, while positionals sort by index.
 */
#include "cli/parser/usage.hpp"

#include <algorithm>
#include <map>

namespace bundra::cli {

namespace {

// Keeps the first of equal texts, in insertion order.
class UniqueTexts {
public:
    // Equality is judged on the plain text, so two forms that differ only in roles count as one.
    // `plain` is taken before `text` is moved from.
    void insert(StyledText text) {
        const std::string plain = text.plain();
        if (std::find(seen_.begin(), seen_.end(), plain) != seen_.end()) return;
        seen_.push_back(plain);
        texts_.push_back(std::move(text));
    }
    const std::vector<StyledText>& texts() const { return texts_; }

private:
    std::vector<std::string> seen_;
    std::vector<StyledText> texts_;
};

// Puts the requirements of each required id before the id itself; `included` goes last and is not
// expanded. If a requires b, required {a} and included {c} give b, a, c. Repeats are possible and
// are left to the callers to merge.
std::vector<std::string> unrolled(const Command& command, const RequiredIds& required,
                                  const std::vector<std::string>& included) {
    std::vector<std::string> ids;
    for (const std::string& id : required) {
        for (const std::string& requirement : requirements_of(command, id))
            ids.push_back(requirement);
        ids.push_back(id);
    }
    ids.insert(ids.end(), included.begin(), included.end());
    return ids;
}

bool is_member(const std::vector<std::string>& members, const std::string& id) {
    return std::find(members.begin(), members.end(), id) != members.end();
}

// Tells whether [OPTIONS] would stand for something the line does not already show: required
// options and members of required groups have forms of their own, and help and version alone do
// not earn the tag.
bool needs_options_tag(const Command& command) {
    for (const Arg& arg : command.args()) {
        if (arg.is_positional() || arg.is_hidden() || arg.is_required()) continue;
        if (arg.long_name() == "help" || arg.long_name() == "version") continue;
        const ArgAction action = arg.action();
        if (action != ArgAction::Set && action != ArgAction::Append && action != ArgAction::SetTrue &&
            action != ArgAction::Count) {
            continue;
        }
        const auto groups = command.groups_of(arg.id());
        const bool in_required_group = std::any_of(
            groups.begin(), groups.end(), [&](const std::string& id) { return command.find_group(id)->is_required(); });
        if (!in_required_group) return true;
    }
    return false;
}

// The argument forms of a usage line: required options, required groups, then positionals.
std::vector<StyledText> usage_args(const Command& command, const std::vector<std::string>& used,
                                   const RequiredIds& required) {
    const std::vector<std::string> ids = unrolled(command, required, used);
    UniqueTexts groups;
    // Ids already shown inside a group form; the loops below skip them so that no argument appears
    // twice.
    std::vector<std::string> group_members;
    for (const std::string& id : ids) {
        if (const ArgGroup* group = command.find_group(id)) {
            groups.insert(group_form(command, *group));
            group_members.insert(group_members.end(), group->members().begin(), group->members().end());
        }
    }
    UniqueTexts options;
    // Keyed by position, so the order of `ids` does not matter here.
    std::map<std::size_t, StyledText> positionals;
    for (const std::string& id : ids) {
        const Arg* arg = command.find_arg(id);
        if (arg == nullptr || is_member(group_members, id)) continue;
        if (arg->is_positional()) {
            positionals[command.positional_index(arg->id())] = arg->display(true);
        } else {
            options.insert(arg->display(true));
        }
    }
    // Fills in the positionals that `ids` did not name; try_emplace leaves the forms set above
    // alone. The hidden check applies only here, so a hidden positional that is required or used
    // still shows.
    for (const Arg* positional : command.positionals()) {
        if (positional->is_hidden() || is_member(group_members, positional->id())) continue;
        positionals.try_emplace(command.positional_index(positional->id()), positional->display(false));
    }
    std::vector<StyledText> forms = options.texts();
    forms.insert(forms.end(), groups.texts().begin(), groups.texts().end());
    for (auto& [index, form] : positionals)
        forms.push_back(form);
    return forms;
}

// Has no [OPTIONS] tag, and shows the subcommand slot only when a subcommand is required.
StyledText smart_usage(const Command& command, const std::vector<std::string>& used, const RequiredIds& required) {
    StyledText out;
    out.push(command.bin_name(), StyleRole::Literal);
    for (const StyledText& form : usage_args(command, used, required))
        out.push(" ").push(form);
    if (command.is_subcommand_required()) out.push(" ").push("<COMMAND>", StyleRole::Placeholder);
    return out;
}

} // namespace

RequiredIds required_graph(const Command& command) {
    RequiredIds required;
    for (const Arg& arg : command.args()) {
        if (arg.is_required()) add_required(required, arg.id());
    }
    for (const ArgGroup& group : command.groups()) {
        if (group.is_required()) add_required(required, group.id());
    }
    return required;
}

// An id keeps its first position, so adding it again changes nothing.
void add_required(RequiredIds& required, const std::string& id) {
    if (std::find(required.begin(), required.end(), id) == required.end()) required.push_back(id);
}

// Follows requirements transitively with a stack. Skipping `id` and whatever is already found
// makes cycles end: if a requires b, and b requires c and a, the result for a is b, c. An id that
// find_arg does not know stays in the result but leads no further.
std::vector<std::string> requirements_of(const Command& command, const std::string& id) {
    std::vector<std::string> found;
    std::vector<std::string> pending{id};
    while (!pending.empty()) {
        const std::string current = pending.back();
        pending.pop_back();
        const Arg* arg = command.find_arg(current);
        if (arg == nullptr) continue;
        for (const std::string& requirement : arg->requirements()) {
            if (requirement == id || is_member(found, requirement)) continue;
            found.push_back(requirement);
            pending.push_back(requirement);
        }
    }
    return found;
}

StyledText group_form(const Command& command, const ArgGroup& group) {
    StyledText out;
    out.push("<", StyleRole::Placeholder);
    bool first = true;
    for (const std::string& id : group.members()) {
        const Arg* arg = command.find_arg(id);
        if (arg == nullptr) continue;
        // A flag rather than the loop position, since unknown members are skipped and must not
        // leave a stray bar.
        if (!first) out.push("|");
        first = false;
        if (arg->is_positional()) {
            out.push(arg->value_name(), StyleRole::Placeholder);
        } else {
            out.push(arg->display());
        }
    }
    return out.push(">", StyleRole::Placeholder);
}

StyledText help_usage(const Command& command) {
    StyledText out;
    out.push(command.bin_name(), StyleRole::Literal);
    if (needs_options_tag(command)) out.push(" ").push("[OPTIONS]", StyleRole::Placeholder);
    for (const StyledText& form : usage_args(command, {}, required_graph(command)))
        out.push(" ").push(form);
    if (command.has_visible_subcommands()) {
        out.push(" ").push(command.is_subcommand_required() ? "<COMMAND>" : "[COMMAND]", StyleRole::Placeholder);
    }
    out.trim_end();
    return out;
}

// With nothing used, `required` is not read: help_usage computes its own graph from the command.
StyledText usage_with_title(const Command& command, const std::vector<std::string>& used, const RequiredIds& required) {
    StyledText out;
    out.push("Usage:", StyleRole::Usage).push(" ");
    return out.push(used.empty() ? help_usage(command) : smart_usage(command, used, required));
}

std::vector<StyledText> missing_required_forms(const Command& command, const std::vector<std::string>& missing,
                                               const RequiredIds& required, const PresenceTest& is_present) {
    const std::vector<std::string> ids = unrolled(command, required, missing);
    UniqueTexts groups;
    std::vector<std::string> group_members;
    for (const std::string& id : ids) {
        const ArgGroup* group = command.find_group(id);
        if (group == nullptr) continue;
        const auto& members = group->members();
        // One present member satisfies the group, so its form is left out. Its members are then
        // not recorded either, and one that is required in its own right is still reported if
        // absent.
        if (std::any_of(members.begin(), members.end(), is_present)) continue;
        groups.insert(group_form(command, *group));
        group_members.insert(group_members.end(), members.begin(), members.end());
    }
    UniqueTexts options;
    std::map<std::size_t, StyledText> positionals;
    for (const std::string& id : ids) {
        const Arg* arg = command.find_arg(id);
        if (arg == nullptr || is_member(group_members, id) || is_present(id)) continue;
        if (arg->is_positional()) {
            positionals[command.positional_index(arg->id())] = arg->display(true);
        } else {
            options.insert(arg->display(true));
        }
    }
    // Positionals lead here, unlike in usage_args, where they come last.
    std::vector<StyledText> forms;
    for (auto& [index, form] : positionals)
        forms.push_back(form);
    forms.insert(forms.end(), options.texts().begin(), options.texts().end());
    forms.insert(forms.end(), groups.texts().begin(), groups.texts().end());
    return forms;
}

} // namespace bundra::cli
