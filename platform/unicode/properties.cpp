/*
 * Answers property and category questions about a single code point. ASCII is decided here by
 * plain comparisons, and other code points go to ICU through `has` or `in_category`. The functions
 * keep no state of their own.
 */
#include "platform/unicode/properties.hpp"

#include "platform/text/ascii.hpp"

#include <unicode/uchar.h>

namespace platform::unicode {
namespace {

// ASCII answers from its own few classes, so a text without a character past it never needs
// ICU (loaded on first use) to be classified.
bool has(char32_t c, UProperty property) { return u_hasBinaryProperty(static_cast<UChar32>(c), property) != 0; }

bool in_category(char32_t c, UCharCategory category) { return u_charType(static_cast<UChar32>(c)) == category; }

constexpr bool is_ascii_point(char32_t c) { return c < 0x80; }
// The range check has to come first: the cast to `char` would cut U+0141 down to 0x41, which is
// `A`.
constexpr bool is_ascii_letter_point(char32_t c) { return is_ascii_point(c) && text::is_ascii_alpha(static_cast<char>(c)); }
constexpr bool is_ascii_digit_point(char32_t c) { return is_ascii_point(c) && text::is_ascii_digit(static_cast<char>(c)); }

} // namespace

bool is_white_space(char32_t c) {
    // The range runs from 0x09 to 0x0D: tab, line feed, vertical tab, form feed and carriage
    // return.
    if (is_ascii_point(c)) return c == ' ' || (c >= '\t' && c <= '\r');
    return has(c, UCHAR_WHITE_SPACE);
}
bool is_xid_start(char32_t c) { return is_ascii_point(c) ? is_ascii_letter_point(c) : has(c, UCHAR_XID_START); }
bool is_xid_continue(char32_t c) {
    // `_` may continue an identifier but not start one, so `is_xid_start` leaves it out.
    if (is_ascii_point(c)) return is_ascii_letter_point(c) || is_ascii_digit_point(c) || c == '_';
    return has(c, UCHAR_XID_CONTINUE);
}
bool is_alphabetic(char32_t c) { return is_ascii_point(c) ? is_ascii_letter_point(c) : has(c, UCHAR_ALPHABETIC); }
// No ASCII character is default ignorable, so ASCII gets false without asking ICU. The same holds
// for Bidi controls, letter numbers and other numbers below.
bool is_default_ignorable(char32_t c) { return !is_ascii_point(c) && has(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT); }
bool is_bidi_control(char32_t c) { return !is_ascii_point(c) && has(c, UCHAR_BIDI_CONTROL); }

bool is_decimal_number(char32_t c) { return is_ascii_point(c) ? is_ascii_digit_point(c) : in_category(c, U_DECIMAL_DIGIT_NUMBER); }
bool is_letter_number(char32_t c) { return !is_ascii_point(c) && in_category(c, U_LETTER_NUMBER); }
bool is_other_number(char32_t c) { return !is_ascii_point(c) && in_category(c, U_OTHER_NUMBER); }

} // namespace platform::unicode
