#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::crypto {

// Lowercase hexadecimal text.
std::string hex_encode(std::span<const std::uint8_t> bytes);
std::string hex_encode(std::string_view bytes);
// Accepts either case; nothing for odd lengths or other characters.
std::optional<std::vector<std::uint8_t>> hex_decode(std::string_view text);

} // namespace platform::crypto
