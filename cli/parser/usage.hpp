#pragma once

#include "cli/parser/command.hpp"
#include "cli/parser/styled_text.hpp"

#include <functional>
#include <string>
#include <vector>

namespace bundra::cli {

// Ids of required arguments and groups, in order, without repeats.
using RequiredIds = std::vector<std::string>;
using PresenceTest = std::function<bool(const std::string& id)>;

// The command's required arguments in definition order, then its required groups.
RequiredIds required_graph(const Command& command);
void add_required(RequiredIds& required, const std::string& id);
// The ids an argument requires, directly and through those it requires.
std::vector<std::string> requirements_of(const Command& command, const std::string& id);

// "Usage: " and the command's usage line: the full form when nothing was used, else the form
// that shows the used arguments.
StyledText usage_with_title(const Command& command, const std::vector<std::string>& used, const RequiredIds& required);
// The usage line alone, in its full form ("bundra add [OPTIONS] <IRI|--path <PATH>> [VERSION]").
StyledText help_usage(const Command& command);
// The forms of the required arguments and groups that are not present, for the
// missing-argument error: positionals, then options, then groups.
std::vector<StyledText> missing_required_forms(const Command& command, const std::vector<std::string>& missing,
                                               const RequiredIds& required, const PresenceTest& is_present);
// "<IRI|--path <PATH>>".
StyledText group_form(const Command& command, const ArgGroup& group);

} // namespace bundra::cli
