/*
 * Renders the sixteen identifier bytes as hexadecimal text, high nibble first.
 */
#include "modeler/bridge/element_id.hpp"

namespace quarve::bridge {

std::string ElementId::text() const {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Gives digit groups of 8-4-4-4-12; 32 digits and 4 hyphens fill the reserved 36.
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0xf]);
    }
    return text;
}

} // namespace quarve::bridge
