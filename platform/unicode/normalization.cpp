#include "platform/unicode/normalization.hpp"

#include "platform/error/internal_error.hpp"
#include "platform/unicode/icu_string.hpp"

#include <unicode/normalizer2.h>

namespace platform::unicode {

std::string to_nfc(std::string_view utf8) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) throw InternalError("ICU NFC data is missing");
    const icu::UnicodeString normalized = nfc->normalize(to_icu(utf8), status);
    if (U_FAILURE(status)) throw InternalError("ICU NFC normalisation failed");
    return from_icu(normalized);
}

} // namespace platform::unicode
