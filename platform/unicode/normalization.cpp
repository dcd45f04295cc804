#include "platform/unicode/normalization.hpp"

#include "platform/error/internal_error.hpp"
#include "platform/text/ascii.hpp"
#include "platform/unicode/icu_string.hpp"

#include <unicode/unorm2.h>

namespace platform::unicode {

std::string to_nfc(std::string_view utf8) {
    // ASCII is in every normalisation form: no ICU (loaded on first use) for it.
    if (text::is_ascii_text(utf8)) return std::string(utf8);
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    if (U_FAILURE(status)) throw InternalError("ICU NFC data is missing");
    const std::u16string text = to_icu(utf8);
    return from_icu(icu_fill<char16_t>(text.size(), [&](char16_t* dest, int32_t capacity, UErrorCode* error) {
        return unorm2_normalize(nfc, text.data(), static_cast<int32_t>(text.size()), dest, capacity, error);
    }));
}

} // namespace platform::unicode
