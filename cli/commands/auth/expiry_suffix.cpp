/*
 * Turns a token's remaining lifetime into a suffix that brings its own leading space, or into an
 * empty string when the token has no expiry.
 */
#include "cli/commands/auth/expiry_suffix.hpp"

#include "cli/output/terminal_styles.hpp"

#include <fmt/format.h>

namespace bundra::cli {

std::string expiry_suffix(bool expired, bool has_expiry, std::int64_t days_left) {
    if (!has_expiry) return {};
    if (expired) return " " + styled(TerminalStyle::Urgent, "(expired)");
    if (days_left <= 0) return " " + styled(TerminalStyle::Warning, "(expires in less than a day)");
    if (days_left == 1) return " " + styled(TerminalStyle::Warning, "(expires in 1 day)");
    const std::string text = fmt::format("(expires in {} days)", days_left);
    // Seven days left still gets the warning style; eight is plain text.
    if (days_left <= 7) return " " + styled(TerminalStyle::Warning, text);
    return " " + text;
}

} // namespace bundra::cli
