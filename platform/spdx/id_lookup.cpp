/*
 * Finds an identifier in a sorted table by binary search, ignoring ASCII case.
 */
#include "platform/spdx/license_ids.hpp"

#include <algorithm>

namespace platform::spdx::ids {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool less_ignoring_case(std::string_view a, std::string_view b) {
    return std::ranges::lexicographical_compare(a, b, [](char x, char y) { return lower(x) < lower(y); });
}

} // namespace

// The table must be sorted by the same lowercase order, or the search can miss entries.
// lower_bound finds the first entry not below `text`; it matches only if `text` isn't below it
// either. The result views the table's spelling.
std::optional<std::string_view> find_id(std::span<const std::string_view> table, std::string_view text) {
    const auto it = std::ranges::lower_bound(table, text, less_ignoring_case);
    if (it == table.end() || less_ignoring_case(text, *it)) return std::nullopt;
    return *it;
}

} // namespace platform::spdx::ids
