#pragma once

namespace platform::unicode {

// Binary character properties of the Unicode Character Database.
bool is_white_space(char32_t c);
bool is_xid_start(char32_t c);
bool is_xid_continue(char32_t c);
bool is_alphabetic(char32_t c);
bool is_default_ignorable(char32_t c);
bool is_bidi_control(char32_t c);

// General categories Nd (decimal digit), Nl (letter number) and No (other number).
bool is_decimal_number(char32_t c);
bool is_letter_number(char32_t c);
bool is_other_number(char32_t c);

} // namespace platform::unicode
