#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <string>

namespace quarve::bridge {

// A model element's 128-bit identifier, as the 16 big-endian bytes of its UUID.
struct ElementId {
    std::array<std::uint8_t, 16> bytes{};

    // The hyphenated lower-case 36-character form.
    std::string text() const;
    auto operator<=>(const ElementId&) const = default;
};

} // namespace quarve::bridge
