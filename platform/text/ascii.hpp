#pragma once

#include <cstddef>
#include <string_view>

// Character classes of the ASCII grammars (URLs, IRIs), independent of the C locale.

namespace platform::text {

constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr char to_ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `text` is `lower` (written in lowercase) but for the case of its ASCII letters.
constexpr bool equals_ascii_lowercase(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (to_ascii_lower(text[i]) != lower[i]) return false;
    return true;
}

// Whether every byte of `text` is ASCII (what needs no Unicode look-up).
constexpr bool is_ascii_text(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

} // namespace platform::text
