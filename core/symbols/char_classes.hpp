#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace bundra::symbols {

struct DecodedChar {
    char32_t code_point;
    std::size_t length; // in bytes
};

// The character of two or more bytes that starts at byte `pos`, or nothing when the bytes there
// do not form one.
std::optional<DecodedChar> decode_multibyte_char(std::string_view text, std::size_t pos);

// The character that starts at byte `pos`, or nothing when the bytes there do not form one.
// Inline for ASCII, which is nearly all of a source text.
inline std::optional<DecodedChar> decode_char(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return std::nullopt;
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) return DecodedChar{lead, 1};
    return decode_multibyte_char(text, pos);
}

// The White_Space characters.
bool is_whitespace(char32_t c);
// `_` and the XID_Start characters.
bool is_identifier_start(char32_t c);
// The XID_Continue characters (digits and `_` included).
bool is_identifier_continue(char32_t c);
bool is_ascii_digit(char32_t c);
// What ends a run of symbol characters: alphanumerics (Alphabetic, Nd, Nl, No), whitespace and
// the eight characters `"` `'` `,` `;` `[` `]` `{` `}`.
bool is_symbol_run_terminator(char32_t c);

} // namespace bundra::symbols
