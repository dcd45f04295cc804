/*
 * Sorts code points into the classes that the IRI grammar is checked against. `is_iunreserved`
 * includes `is_ucschar`, while `is_iprivate` stands apart for callers to add where they allow it.
 */
#include "platform/iri/iri_chars.hpp"

namespace platform::iri {

bool is_ucschar(char32_t c) {
    // The gaps leave out surrogates, private use characters and the noncharacters U+FDD0 to
    // U+FDEF.
    if ((c >= 0xA0 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFEF)) return true;
    if (c < 0x10000 || c > 0xEFFFD) return false;
    // Planes 1 to 14, each without its last two code points; plane 14 starts at E1000.
    const char32_t low = c & 0xFFFF;
    // U+1FFFE, for example, has low part 0xFFFE and is refused.
    if (low > 0xFFFD) return false;
    return c < 0xE0000 || c >= 0xE1000;
}

bool is_iprivate(char32_t c) {
    return (c >= 0xE000 && c <= 0xF8FF) || (c >= 0xF0000 && c <= 0xFFFFD) || (c >= 0x100000 && c <= 0x10FFFD);
}

bool is_iunreserved(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || is_ucschar(c);
}

bool is_sub_delim(char32_t c) {
    switch (c) {
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=': return true;
    default: return false;
    }
}

bool is_hex_digit(char32_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

} // namespace platform::iri
