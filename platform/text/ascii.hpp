#pragma once

#include <string_view>

// Character classes of the ASCII grammars (URLs, IRIs), independent of the C locale.

namespace platform::text {

constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether every byte of `text` is ASCII (what needs no Unicode look-up).
constexpr bool is_ascii_text(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

} // namespace platform::text
