/*
 * Rewrites control characters as visible escapes. Text that is valid and holds none is returned as
 * it came; the rest is decoded one code point at a time and built anew. Invalid text is repaired
 * before the loop, so the loop reads valid UTF-8 alone.
 */
#include "platform/text/control_escape.hpp"

#include "platform/text/utf8.hpp"

#include <fmt/format.h>

namespace platform::text {

void append_control_escape(std::string& out, char32_t cp) {
    switch (cp) {
    case U'\n': out += "\\n"; return;
    case U'\t': out += "\\t"; return;
    case U'\r': out += "\\r"; return;
    case U'\0': out += "\\0"; return;
    default: out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(cp));
    }
}

bool is_control_character(char32_t code_point) {
    return code_point < 0x20 || (code_point >= 0x7f && code_point <= 0x9f);
}

// Scans bytes without decoding: in valid UTF-8 a byte below 0x80 is a character by itself, never
// part of a longer one.
bool has_control_character(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7f) return true;
        // U+0080..U+009F are 0xC2 0x80..0x9F in UTF-8.
        if (byte == 0xc2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9f) return true;
        }
    }
    return false;
}

std::string escape_control_characters(std::string_view text, ControlEscapes which) {
    const bool valid = is_valid_utf8(text);
    // The validity test comes first because the byte scan looks for C1 controls only in their
    // two-byte form.
    if (valid && !has_control_character(text)) return std::string(text);
    const bool keep_layout = which == ControlEscapes::ExceptLayout;
    const std::string decoded = valid ? std::string(text) : to_utf8_lossy(text);
    std::string out;
    out.reserve(decoded.size() + 8);
    for (std::size_t pos = 0; pos < decoded.size();) {
        const char32_t cp = next_code_point(decoded, pos);
        if (is_control_character(cp) && !(keep_layout && (cp == U'\n' || cp == U'\t')))
            append_control_escape(out, cp);
        else
            append_utf8(out, cp);
    }
    return out;
}

} // namespace platform::text
