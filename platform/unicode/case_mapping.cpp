#include "platform/unicode/case_mapping.hpp"

#include "platform/unicode/icu_string.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>

namespace platform::unicode {

std::string fold_case(std::string_view utf8) {
    icu::UnicodeString text = to_icu(utf8);
    text.foldCase(U_FOLD_CASE_DEFAULT);
    return from_icu(text);
}

std::string to_lower(std::string_view utf8) {
    icu::UnicodeString text = to_icu(utf8);
    text.toLower(icu::Locale::getRoot());
    return from_icu(text);
}

} // namespace platform::unicode
