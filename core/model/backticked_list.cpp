/*
 * Quotes each key in backticks and joins them with commas.
 */
#include "core/model/backticked_list.hpp"

namespace bundra::model {

std::string join_backticked_list(const std::vector<std::string>& keys) {
    if (keys.empty()) return "no keys";
    std::string out;
    for (const std::string& key : keys) {
        // Non-empty after the first key, even an empty one, since its backticks are already there.
        if (!out.empty()) out += ", ";
        out += '`';
        out += key;
        out += '`';
    }
    return out;
}

} // namespace bundra::model
