#include "platform/unicode/case_mapping.hpp"

#include "platform/text/ascii.hpp"
#include "platform/unicode/icu_string.hpp"

#include <unicode/uchar.h>

namespace platform::unicode {
namespace {

// Both mappings take an ASCII letter to its small letter and leave the rest of ASCII alone, so
// ASCII texts need no ICU (loaded on first use).
std::string ascii_lowered(std::string_view ascii) {
    std::string out(ascii);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace

std::string fold_case(std::string_view utf8) {
    if (text::is_ascii_text(utf8)) return ascii_lowered(utf8);
    const std::u16string text = to_icu(utf8);
    return from_icu(icu_fill<char16_t>(text.size(), [&](char16_t* dest, int32_t capacity, UErrorCode* status) {
        return u_strFoldCase(dest, capacity, text.data(), static_cast<int32_t>(text.size()), U_FOLD_CASE_DEFAULT,
                             status);
    }));
}

std::string to_lower(std::string_view utf8) {
    if (text::is_ascii_text(utf8)) return ascii_lowered(utf8);
    const std::u16string text = to_icu(utf8);
    return from_icu(icu_fill<char16_t>(text.size(), [&](char16_t* dest, int32_t capacity, UErrorCode* status) {
        return u_strToLower(dest, capacity, text.data(), static_cast<int32_t>(text.size()), "", status); // root
    }));
}

} // namespace platform::unicode
