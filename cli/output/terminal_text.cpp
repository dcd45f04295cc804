/*
 * Escapes a message's control characters but lets colour sequences through. The scan goes from one
 * ESC to the next; a complete colour sequence ends the stretch of text before it, which is
 * escaped, and is itself copied unchanged.
 */
#include "cli/output/terminal_text.hpp"

#include "platform/text/control_escape.hpp"

namespace bundra::cli {
namespace {

// The length of a colour sequence (`ESC [ digits and semicolons m`) at `pos`, or 0.
std::size_t colour_sequence_length(std::string_view text, std::size_t pos) {
    if (text.compare(pos, 2, "\x1b[") != 0) return 0;
    std::size_t end = pos + 2;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == ';'))
        ++end;
    // The sequence counts only with its closing `m`: `ESC[1;32m` gives 7, a cut-off `ESC[1;32`
    // gives 0.
    return end < text.size() && text[end] == 'm' ? end + 1 - pos : 0;
}

} // namespace

std::string terminal_message_text(std::string_view text) {
    using platform::text::ControlEscapes;
    std::string out;
    std::size_t plain_start = 0;
    for (std::size_t pos = text.find('\x1b'); pos != std::string_view::npos; pos = text.find('\x1b', pos + 1)) {
        const std::size_t length = colour_sequence_length(text, pos);
        // `plain_start` stays put, so this ESC is escaped later with the text around it.
        if (length == 0) continue;
        out += platform::text::escape_control_characters(text.substr(plain_start, pos - plain_start),
                                                         ControlEscapes::ExceptLayout);
        out += text.substr(pos, length);
        plain_start = pos + length;
        // The loop header adds one, so the next search starts right at `plain_start` and finds a
        // sequence that follows directly.
        pos = plain_start - 1;
    }
    out += platform::text::escape_control_characters(text.substr(plain_start), ControlEscapes::ExceptLayout);
    return out;
}

} // namespace bundra::cli
