/*
 * Sorts the authentication schemes an index announces: one function looks for basic, the other
 * words a note for the user about those bundra cannot handle.
 */
#include "core/auth/challenge_note.hpp"

#include "core/auth/ascii_text.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cctype>
#include <string_view>

namespace bundra::auth {
bool has_basic_challenge(const std::vector<std::string>& schemes) {
    return std::ranges::any_of(schemes, [](const std::string& s) { return equals_ignoring_ascii_case(s, "basic"); });
}

std::optional<std::string> unsupported_challenge_note(const std::vector<std::string>& schemes) {
    std::vector<std::string> kept;
    for (const std::string& scheme : schemes) {
        if (!equals_ignoring_ascii_case(scheme, "bearer") && !equals_ignoring_ascii_case(scheme, "basic"))
            kept.push_back(fmt::format("`{}`", scheme));
    }
    // Schemes are shown as announced, repeats included: `Digest` and `Basic` give a note on the
    // single scheme `Digest`, `Basic` alone gives none.
    if (kept.empty()) return std::nullopt;
    return fmt::format("the index requests the authentication {} {} in its challenge,\nwhich bundra does not support",
                       kept.size() == 1 ? "scheme" : "schemes", fmt::join(kept, ", "));
}

} // namespace bundra::auth
