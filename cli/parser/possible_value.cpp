/*
 * Tests a word against one allowed value and gathers the names to list; matching ignores `hidden`,
 * so a value left out of listings is still accepted.
 */
#include "cli/parser/possible_value.hpp"

#include <algorithm>

namespace bundra::cli {

bool PossibleValue::matches(std::string_view word) const {
    return word == name || std::find(aliases.begin(), aliases.end(), word) != aliases.end();
}

std::vector<std::string> visible_names(const std::vector<PossibleValue>& values) {
    std::vector<std::string> names;
    for (const PossibleValue& value : values) {
        if (!value.hidden) names.push_back(value.name);
    }
    return names;
}

} // namespace bundra::cli
