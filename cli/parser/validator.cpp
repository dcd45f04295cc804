/*
 * Checks one command level's stored matches and stops at the first failure. validate_level deals
 * with an absent subcommand first, then runs the conflict check and last the required check. Both
 * start from explicit_ids, so a stored default neither causes a conflict nor satisfies a
 * requirement. The required check also uses the conflict helpers, because an argument shut out by
 * a present one does not count as missing.
 */
#include "cli/parser/validator.hpp"

#include "cli/parser/error_builders.hpp"
#include "cli/parser/usage.hpp"

#include <algorithm>

namespace bundra::cli {

namespace {

bool contains(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// What an argument excludes: its own conflicts (groups unrolled) and the other members of
// every group of it that allows one member only.
std::vector<std::string> direct_conflicts(const Command& command, const Arg& arg) {
    std::vector<std::string> excluded;
    for (const std::string& id : arg.conflicts()) {
        // A conflict id may name a group. It is replaced by the group's members, since presence is
        // tracked per argument.
        if (const ArgGroup* group = command.find_group(id)) {
            excluded.insert(excluded.end(), group->members().begin(), group->members().end());
        } else {
            excluded.push_back(id);
        }
    }
    for (const std::string& group_id : command.groups_of(arg.id())) {
        // In a one-member-only group {iri, path}, `iri` excludes `path` and the reverse, with no
        // conflict declared on either.
        const ArgGroup* group = command.find_group(group_id);
        if (group->allows_multiple()) continue;
        for (const std::string& member : group->members()) {
            if (member != arg.id()) excluded.push_back(member);
        }
    }
    return excluded;
}

// The present arguments that conflict with `id`, in either direction.
std::vector<std::string> present_conflicts(const Command& command, const std::string& id,
                                           const std::vector<std::string>& present) {
    // `id` need not be present itself: validate_required asks about absent arguments. It must name
    // an argument, as must the ids in `present`, because the lookups are dereferenced.
    const Arg* arg = command.find_arg(id);
    const std::vector<std::string> own = direct_conflicts(command, *arg);
    std::vector<std::string> found;
    for (const std::string& other : present) {
        if (other == id) continue;
        // A conflict declared on one side is enough, so the other argument's exclusions are
        // searched too.
        const bool excluded = contains(own, other) || contains(direct_conflicts(command, *command.find_arg(other)), id);
        if (excluded && !contains(found, other)) found.push_back(other);
    }
    return found;
}

// Leaves the conflicting arguments out of the usage line and keeps the one they clash with.
// Requirements of the kept arguments come first, unless they are already used or conflicting
// themselves.
StyledText conflict_usage(const Command& command, const Matches& matches, const std::vector<std::string>& conflicting) {
    std::vector<std::string> used;
    for (const std::string& id : explicit_ids(command, matches, true)) {
        if (!contains(conflicting, id)) used.push_back(id);
    }
    std::vector<std::string> shown;
    for (const std::string& id : used) {
        for (const std::string& requirement : command.find_arg(id)->requirements()) {
            if (!contains(used, requirement) && !contains(conflicting, requirement)) shown.push_back(requirement);
        }
    }
    shown.insert(shown.end(), used.begin(), used.end());
    return usage_with_title(command, shown, required_graph(command));
}

std::expected<void, ParseError> validate_conflicts(const Command& command, const Matches& matches) {
    const std::vector<std::string> present = explicit_ids(command, matches, false);
    // Ids come in stored order, and the first with a conflict becomes the subject of the error.
    // For a, b, c where only a and c clash, the error names a and lists c, and its usage is built
    // from a and b.
    for (const std::string& id : present) {
        const std::vector<std::string> conflicting = present_conflicts(command, id, present);
        if (conflicting.empty()) continue;
        std::vector<std::string> shown;
        for (const std::string& other : conflicting)
            shown.push_back(command.find_arg(other)->plain_display());
        return std::unexpected(errors::argument_conflict(command, *command.find_arg(id), shown,
                                                         conflict_usage(command, matches, conflicting)));
    }
    return {};
}

std::expected<void, ParseError> validate_required(const Command& command, const Matches& matches) {
    const std::vector<std::string> present = explicit_ids(command, matches, false);
    const auto is_present = [&](const std::string& id) { return contains(present, id); };
    RequiredIds required = required_graph(command);
    for (const std::string& id : present) {
        for (const std::string& requirement : requirements_of(command, id))
            add_required(required, requirement);
    }
    std::vector<std::string> missing;
    std::size_t highest_index = 0;
    for (const std::string& id : required) {
        if (is_present(id)) continue;
        if (const Arg* arg = command.find_arg(id)) {
            // A required argument that conflicts with a present one could not be given anyway, so
            // it is not reported.
            if (!present_conflicts(command, id, present).empty()) continue;
            missing.push_back(id);
            if (arg->is_positional()) highest_index = std::max(highest_index, command.positional_index(id));
        } else if (const ArgGroup* group = command.find_group(id)) {
            // One present member is enough to satisfy a required group.
            const auto& members = group->members();
            if (std::none_of(members.begin(), members.end(), is_present)) missing.push_back(id);
        }
    }
    // A later positional is reached only through the earlier ones. If the one at index 3 is
    // missing and an optional one at index 2 is absent, index 2 is listed too. With no missing
    // positional `highest_index` stays 0 and nothing is added.
    for (const Arg* positional : command.positionals()) {
        const bool earlier = command.positional_index(positional->id()) < highest_index;
        if (earlier && !is_present(positional->id()) && !contains(missing, positional->id())) {
            missing.push_back(positional->id());
        }
    }
    if (missing.empty()) return {};
    // Hidden arguments counted as present above but stay off the usage line.
    std::vector<std::string> used = explicit_ids(command, matches, true);
    used.insert(used.end(), missing.begin(), missing.end());
    return std::unexpected(errors::missing_required(command,
                                                    missing_required_forms(command, missing, required, is_present),
                                                    usage_with_title(command, used, required)));
}

} // namespace

std::vector<std::string> explicit_ids(const Command& command, const Matches& matches, bool visible_only) {
    std::vector<std::string> ids;
    for (const std::string& id : matches.ids()) {
        const Arg* arg = command.find_arg(id);
        // Ids that name no argument of this command are dropped, so callers can dereference
        // find_arg on the returned ids.
        if (arg == nullptr || !matches.find(id)->is_explicit()) continue;
        if (visible_only && arg->is_hidden()) continue;
        ids.push_back(id);
    }
    return ids;
}

std::expected<void, ParseError> validate_level(const Command& command, const Matches& matches) {
    const bool has_subcommand = matches.subcommand_name().has_value();
    if (!has_subcommand && command.is_arg_required_else_help() && explicit_ids(command, matches, false).empty()) {
        return std::unexpected(errors::help_instead_of_error(command));
    }
    if (!has_subcommand && command.is_subcommand_required()) {
        return std::unexpected(errors::missing_subcommand(command, usage_with_title(command, {}, {})));
    }
    // Conflicts go first, so a clash is reported even when a required argument is missing as well.
    if (auto checked = validate_conflicts(command, matches); !checked) return checked;
    return validate_required(command, matches);
}

} // namespace bundra::cli
