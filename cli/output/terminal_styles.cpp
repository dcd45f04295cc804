/*
 * Holds a process-wide table of eleven styles, filled once and read under the mutex that guards
 * the fill. Lookups made before the fill return plain styles.
 */
#include "cli/output/terminal_styles.hpp"

#include "platform/log/progress.hpp"

#include <fmt/format.h>

#include <array>
#include <mutex>

namespace bundra::cli {

namespace {

using platform::log::Style;

constexpr const char* reset = "\x1b[0m";

Style bold_colour(const char* colour) { return Style{std::string("\x1b[1m") + colour, reset}; }

std::array<Style, 11> cli_palette() {
    const Style green = bold_colour("\x1b[32m");
    const Style cyan = bold_colour("\x1b[36m");
    const Style yellow = bold_colour("\x1b[33m");
    // The order is fixed by the positions callers use: index n serves position n + 1, so `Urgent`
    // (5) is the bold red at index 4.
    return {green, green, cyan, Style{"\x1b[36m", reset}, bold_colour("\x1b[31m"), yellow, cyan, green, cyan, yellow,
            Style{"\x1b[2m", reset}};
}

std::once_flag g_set_once;
std::mutex g_mutex;
std::array<Style, 11> g_table; // plain until set

} // namespace

void set_cli_terminal_styles() {
    std::call_once(g_set_once, [] {
        const std::array<Style, 11> palette = cli_palette();
        {
            std::lock_guard lock(g_mutex);
            g_table = palette;
        }
        platform::log::set_progress_header_style(palette.front());
    });
}

Style terminal_style(std::size_t position) {
    std::lock_guard lock(g_mutex);
    // Checked before the subtraction below, which would wrap round for position 0.
    if (position < 1 || position > g_table.size()) return Style::plain();
    return g_table[position - 1];
}

Style terminal_style(TerminalStyle style) { return terminal_style(static_cast<std::size_t>(style)); }

std::string styled(TerminalStyle style, std::string_view text) { return terminal_style(style).apply(text); }

// Padded before styling, because escape sequences would count towards the width: `Locking` gets
// five spaces in front, then the style.
std::string header_verb(std::string_view verb) { return styled(TerminalStyle::Header, fmt::format("{:>12}", verb)); }

} // namespace bundra::cli
