#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::unicode {

// Decodes a Punycode label (RFC 3492) without its "xn--" prefix into UTF-8. Nothing when the
// label is not valid Punycode, decodes to a surrogate or beyond U+10FFFF, or is longer than
// `max_punycode_label_bytes` (decoding inserts characters, so its cost grows with the square
// of the label length).
std::optional<std::string> punycode_decode(std::string_view label);

inline constexpr std::size_t max_punycode_label_bytes = 4096;

} // namespace platform::unicode
