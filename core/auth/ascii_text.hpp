#pragma once

#include <string_view>

namespace bundra::auth {

// Compares two texts with ASCII letters folded to one case; other bytes must be equal.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

} // namespace bundra::auth
