#pragma once

// Character classes of the ASCII grammars (URLs, IRIs), independent of the C locale.

namespace platform::text {

constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

} // namespace platform::text
