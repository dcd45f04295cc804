/*
 * Settles whether output carries colour, from the explicit choice, the environment and the
 * descriptor, and strips escape sequences from text that must stay plain.
 */
#include "platform/log/style.hpp"

#include <cstdlib>
#include <unistd.h>

namespace platform::log {

ColorChoice color_choice_from_env() {
    const char* value = std::getenv("BUNDRA_LOG_STYLE");
    if (value == nullptr) return ColorChoice::Auto;
    const std::string_view v(value);
    if (v == "always") return ColorChoice::Always;
    if (v == "never") return ColorChoice::Never;
    return ColorChoice::Auto;
}

bool use_colour(int fd, ColorChoice choice) {
    if (choice == ColorChoice::Always) return true;
    if (choice == ColorChoice::Never) return false;
    const char* term = std::getenv("TERM");
    // Reached only for Auto, so an explicit choice overrides both variables. NO_COLOR counts by
    // being set, whatever its value.
    if (std::getenv("NO_COLOR") != nullptr || (term != nullptr && std::string_view(term) == "dumb")) return false;
    return ::isatty(fd) == 1;
}

std::string strip_styles(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
            std::size_t j = i + 2;
            // The first byte from '@' to '~' ends the sequence: "\x1b[1mhi" becomes "hi". Without
            // such a byte the rest of the text is dropped.
            while (j < text.size() && !(text[j] >= '@' && text[j] <= '~'))
                ++j;
            // Rests on the final byte; the loop's own increment steps past it.
            i = j;
            continue;
        }
        out += text[i];
    }
    return out;
}

} // namespace platform::log
