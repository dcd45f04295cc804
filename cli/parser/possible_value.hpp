#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bundra::cli {

// One word of a closed set of values: its name, its help line, words that select it too but
// are never shown, and whether help and error listings leave it out.
struct PossibleValue {
    std::string name;
    std::string help;
    std::vector<std::string> aliases;
    bool hidden = false;

    bool matches(std::string_view word) const;
};

// The names that listings show: not hidden, in order, aliases left out.
std::vector<std::string> visible_names(const std::vector<PossibleValue>& values);

} // namespace bundra::cli
