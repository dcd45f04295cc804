#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace bundra::symbols {

// A 1-based line and a 1-based byte within that line, as extraction messages show positions.
struct TextPosition {
    std::uint32_t line = 1;
    std::uint32_t byte = 1;

    friend bool operator==(const TextPosition&, const TextPosition&) = default;
};

// The position of byte `offset` of `text`; bytes, not characters, are counted.
TextPosition text_position(std::string_view text, std::size_t offset);

} // namespace bundra::symbols
