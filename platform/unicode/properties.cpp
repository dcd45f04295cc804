#include "platform/unicode/properties.hpp"

#include <unicode/uchar.h>

namespace platform::unicode {
namespace {

bool has(char32_t c, UProperty property) { return u_hasBinaryProperty(static_cast<UChar32>(c), property) != 0; }

bool in_category(char32_t c, UCharCategory category) { return u_charType(static_cast<UChar32>(c)) == category; }

} // namespace

bool is_white_space(char32_t c) { return has(c, UCHAR_WHITE_SPACE); }
bool is_xid_start(char32_t c) { return has(c, UCHAR_XID_START); }
bool is_xid_continue(char32_t c) { return has(c, UCHAR_XID_CONTINUE); }
bool is_alphabetic(char32_t c) { return has(c, UCHAR_ALPHABETIC); }
bool is_default_ignorable(char32_t c) { return has(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT); }
bool is_bidi_control(char32_t c) { return has(c, UCHAR_BIDI_CONTROL); }

bool is_decimal_number(char32_t c) { return in_category(c, U_DECIMAL_DIGIT_NUMBER); }
bool is_letter_number(char32_t c) { return in_category(c, U_LETTER_NUMBER); }
bool is_other_number(char32_t c) { return in_category(c, U_OTHER_NUMBER); }

} // namespace platform::unicode
