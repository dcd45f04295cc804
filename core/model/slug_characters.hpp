#pragma once

#include "platform/unicode/properties.hpp"

namespace bundra::model {

inline bool is_ascii_alnum(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
inline bool is_ascii_non_alnum(char32_t c) { return c < 0x80 && !is_ascii_alnum(c); }

// Characters that readable slugs (of IRIs and of versions) drop from their ends: ASCII
// punctuation and controls, C1 controls, white space and default-ignorable characters.
inline bool is_slug_trimmed(char32_t c) {
    return is_ascii_non_alnum(c) || (c >= 0x80 && c <= 0x9F) || platform::unicode::is_white_space(c) ||
           platform::unicode::is_default_ignorable(c);
}

} // namespace bundra::model
