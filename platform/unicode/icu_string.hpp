#pragma once

// UTF-8 texts to and from the UTF-16 strings of ICU's C functions. Only the C interface is used,
// so the extension can load ICU on first use (cmake/QuarveLazyLibraries.cmake): the C++ classes
// would need ICU's vtables as soon as the module loads.

#include "platform/error/internal_error.hpp"

#include <unicode/ustring.h>

#include <string>
#include <string_view>

namespace platform::unicode {

// Runs an ICU function of the form `f(dest, capacity, &status) -> needed length` into a
// string, growing it once when the first guess is too small.
template <class Char, class Fill>
std::basic_string<Char> icu_fill(std::size_t guess, Fill fill) {
    std::basic_string<Char> out(guess, Char{});
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = fill(out.data(), static_cast<int32_t>(out.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.assign(static_cast<std::size_t>(needed), Char{});
        status = U_ZERO_ERROR;
        needed = fill(out.data(), static_cast<int32_t>(out.size()), &status);
    }
    if (U_FAILURE(status)) throw InternalError(std::string("ICU failed: ") + u_errorName(status));
    out.resize(static_cast<std::size_t>(needed));
    return out;
}

// Invalid input bytes become U+FFFD.
inline std::u16string to_icu(std::string_view utf8) {
    return icu_fill<char16_t>(utf8.size(), [&](char16_t* dest, int32_t capacity, UErrorCode* status) {
        int32_t length = 0;
        u_strFromUTF8WithSub(dest, capacity, &length, utf8.data(), static_cast<int32_t>(utf8.size()), 0xFFFD,
                             nullptr, status);
        return length;
    });
}

// Unpaired surrogates become U+FFFD.
inline std::string from_icu(std::u16string_view text) {
    return icu_fill<char>(text.size() * 3, [&](char* dest, int32_t capacity, UErrorCode* status) {
        int32_t length = 0;
        u_strToUTF8WithSub(dest, capacity, &length, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr,
                           status);
        return length;
    });
}

} // namespace platform::unicode
