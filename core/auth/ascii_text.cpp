/*
 * Compares two texts byte by byte without regard to letter case; differing lengths make them
 * unequal.
 */
#include "core/auth/ascii_text.hpp"

#include <algorithm>
#include <cctype>

namespace bundra::auth {

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    // The `unsigned char` parameters matter: `std::tolower` is undefined for negative values other
    // than EOF.
    return std::ranges::equal(a, b,
                              [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

} // namespace bundra::auth
