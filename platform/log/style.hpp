#pragma once

#include <string>
#include <string_view>

namespace platform::log {

// A terminal style: the sequence that starts it and the one that resets it. Plain styles
// have two empty sequences.
struct Style {
    std::string start;
    std::string reset;

    static Style plain() { return {}; }
    static Style bold_green() { return {"\x1b[1m\x1b[32m", "\x1b[0m"}; }
    static Style bold_red() { return {"\x1b[1m\x1b[31m", "\x1b[0m"}; }
    static Style bold_yellow() { return {"\x1b[1m\x1b[33m", "\x1b[0m"}; }
    static Style bold() { return {"\x1b[1m", "\x1b[0m"}; }

    std::string apply(std::string_view text) const { return start + std::string(text) + reset; }
};

enum class ColorChoice { Always, Never, Auto };

// From BUNDRA_LOG_STYLE ("always", "never", "auto"); Auto when unset or unknown.
ColorChoice color_choice_from_env();
// Whether output to `fd` should carry colour under `choice`.
bool use_colour(int fd, ColorChoice choice);

// Removes terminal escape sequences, for sinks that must stay plain (the Python bridge).
std::string strip_styles(std::string_view text);

} // namespace platform::log
