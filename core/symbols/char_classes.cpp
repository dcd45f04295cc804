/*
 * Sorts characters into the classes that the lexing of a source text rests on, and decodes the
 * UTF-8 characters that take more than one byte. The whitespace, identifier and run terminator
 * tests split at code point 128: below it they read one bit of a table built at compile time, from
 * there on they ask ICU for Unicode properties. `decode_multibyte_char` is the slower half of the
 * inline `decode_char`, which has by then checked `pos` and dealt with the ASCII leads.
 */
#include "core/symbols/char_classes.hpp"

#include "platform/text/utf8.hpp"

#include <array>
#include <cstdint>
#include <unicode/uchar.h>

namespace bundra::symbols {
namespace {

// Each class is one bit, so a table byte can hold several: a letter has 2 + 4 + 8 = 14, a digit 4
// + 8 = 12, `_` 2 + 4 = 6 and a space 1 + 8 = 9.
enum AsciiClass : std::uint8_t {
    Whitespace = 1,
    IdentifierStart = 2,
    IdentifierContinue = 4,
    RunTerminator = 8,
};

constexpr std::array<std::uint8_t, 128> make_ascii_classes() {
    std::array<std::uint8_t, 128> classes{};
    for (char32_t c = 0; c < 128; ++c) {
        const bool space = (c >= 0x09 && c <= 0x0D) || c == U' ';
        const bool letter = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
        const bool digit = c >= U'0' && c <= U'9';
        std::uint8_t bits = 0;
        if (space) bits |= Whitespace | RunTerminator;
        if (letter || c == U'_') bits |= IdentifierStart | IdentifierContinue;
        if (digit) bits |= IdentifierContinue;
        if (letter || digit) bits |= RunTerminator;
        // The range of a string literal includes its closing zero, which must be passed over or
        // U+0000 would become a run terminator.
        for (const char32_t stop : U"\"',;[]{}") {
            if (stop != 0 && c == stop) bits |= RunTerminator;
        }
        classes[c] = bits;
    }
    return classes;
}

constexpr auto ascii_classes = make_ascii_classes();

// The table has 128 entries and the index is not checked, so callers must test `c < 128` first.
bool has_ascii_class(char32_t c, AsciiClass wanted) { return (ascii_classes[c] & wanted) != 0; }

bool has_property(char32_t c, UProperty property) { return u_hasBinaryProperty(static_cast<UChar32>(c), property); }

bool is_numeric_category(char32_t c) {
    const auto category = u_charType(static_cast<UChar32>(c));
    return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

// Looks only at the range of the lead byte. A byte that cannot lead a character, such as 0x80,
// also gets a length here; the UTF-8 check in the caller then refuses it.
std::size_t sequence_length(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    return 2;
}

} // namespace

std::optional<DecodedChar> decode_multibyte_char(std::string_view text, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    const std::size_t length = sequence_length(lead);
    // A character cut off by the end of the text gives nothing: a lead of 0xE2 asks for three
    // bytes and fails if two are left. Decoding below relies on this check having passed.
    if (pos + length > text.size() || !platform::text::is_valid_utf8(text.substr(pos, length))) return std::nullopt;
    std::size_t next = pos;
    const char32_t code_point = platform::text::next_code_point(text, next);
    return DecodedChar{code_point, length};
}

bool is_whitespace(char32_t c) { return c < 128 ? has_ascii_class(c, Whitespace) : has_property(c, UCHAR_WHITE_SPACE); }

bool is_identifier_start(char32_t c) {
    return c < 128 ? has_ascii_class(c, IdentifierStart) : has_property(c, UCHAR_XID_START);
}

bool is_identifier_continue(char32_t c) {
    return c < 128 ? has_ascii_class(c, IdentifierContinue) : has_property(c, UCHAR_XID_CONTINUE);
}

bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

bool is_symbol_run_terminator(char32_t c) {
    if (c < 128) return has_ascii_class(c, RunTerminator);
    return has_property(c, UCHAR_ALPHABETIC) || is_numeric_category(c) || has_property(c, UCHAR_WHITE_SPACE);
}

} // namespace bundra::symbols
