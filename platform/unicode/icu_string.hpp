#pragma once

#include <unicode/unistr.h>

#include <string>
#include <string_view>

namespace platform::unicode {

// Conversions between UTF-8 texts and ICU strings; invalid input bytes become U+FFFD.
inline icu::UnicodeString to_icu(std::string_view utf8) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

inline std::string from_icu(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace platform::unicode
