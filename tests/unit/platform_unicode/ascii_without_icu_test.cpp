// The answers for ASCII come without ICU; ICU itself (linked directly in this test) is the
// reference they must equal, for every ASCII character.

#include "platform/unicode/case_mapping.hpp"
#include "platform/unicode/normalization.hpp"
#include "platform/unicode/properties.hpp"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <gtest/gtest.h>

#include <string>

namespace platform::unicode {
namespace {

// ICU's UBool is an integer type in some versions, so the comparison turns it into a plain bool.
bool icu_has(char32_t c, UProperty property) { return u_hasBinaryProperty(static_cast<UChar32>(c), property) != 0; }
// A character has exactly one general category, so at most one of the three number checks below
// can hold for it.
bool icu_in(char32_t c, UCharCategory category) { return u_charType(static_cast<UChar32>(c)) == category; }

TEST(AsciiWithoutIcu, PropertiesEqualIcus) {
    for (char32_t c = 0; c < 0x80; ++c) {
        // Traced as a number, since many of these characters do not print.
        SCOPED_TRACE(static_cast<int>(c));
        EXPECT_EQ(is_white_space(c), icu_has(c, UCHAR_WHITE_SPACE));
        EXPECT_EQ(is_xid_start(c), icu_has(c, UCHAR_XID_START));
        EXPECT_EQ(is_xid_continue(c), icu_has(c, UCHAR_XID_CONTINUE));
        EXPECT_EQ(is_alphabetic(c), icu_has(c, UCHAR_ALPHABETIC));
        EXPECT_EQ(is_default_ignorable(c), icu_has(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT));
        EXPECT_EQ(is_bidi_control(c), icu_has(c, UCHAR_BIDI_CONTROL));
        EXPECT_EQ(is_decimal_number(c), icu_in(c, U_DECIMAL_DIGIT_NUMBER));
        EXPECT_EQ(is_letter_number(c), icu_in(c, U_LETTER_NUMBER));
        EXPECT_EQ(is_other_number(c), icu_in(c, U_OTHER_NUMBER));
    }
}

// The text begins with U+0000, so its length must be passed along; a search for a terminator would
// find it empty.
std::u16string every_ascii_character() {
    std::u16string text;
    for (char16_t c = 0; c < 0x80; ++c)
        text.push_back(c);
    return text;
}

// Narrows UTF-16 to UTF-8, which is one byte per unit for ASCII. A unit past ASCII fails the test
// here. The length is separate because the ICU output buffer is larger than its result.
std::string ascii_of(const std::u16string& text, int32_t length) {
    std::string out;
    for (int32_t i = 0; i < length; ++i) {
        EXPECT_LT(text[static_cast<std::size_t>(i)], 0x80);
        out.push_back(static_cast<char>(text[static_cast<std::size_t>(i)]));
    }
    return out;
}

TEST(AsciiWithoutIcu, MappingsEqualIcus) {
    const std::u16string all = every_ascii_character();
    const std::string all_utf8 = ascii_of(all, static_cast<int32_t>(all.size()));
    const auto length = static_cast<int32_t>(all.size());
    // The three ICU calls write to this one buffer in turn, and `n` tells how much of it belongs
    // to the latest result.
    std::u16string out(all.size() * 3, u'\0');
    const auto capacity = static_cast<int32_t>(out.size());

    // Must start as a success: ICU functions do nothing when handed a failed status.
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = u_strFoldCase(out.data(), capacity, all.data(), length, U_FOLD_CASE_DEFAULT, &status);
    ASSERT_TRUE(U_SUCCESS(status));
    EXPECT_EQ(fold_case(all_utf8), ascii_of(out, n));

    // The empty locale name means the root locale; a null pointer would take the machine's default
    // and could change the result.
    n = u_strToLower(out.data(), capacity, all.data(), length, "", &status);
    ASSERT_TRUE(U_SUCCESS(status));
    EXPECT_EQ(to_lower(all_utf8), ascii_of(out, n));

    // ICU owns this shared instance, so it is not closed. If getting it fails, the status stays
    // failed through the next call, and the one check below covers both.
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    n = unorm2_normalize(nfc, all.data(), length, out.data(), capacity, &status);
    ASSERT_TRUE(U_SUCCESS(status));
    EXPECT_EQ(to_nfc(all_utf8), ascii_of(out, n));
}

} // namespace
} // namespace platform::unicode
