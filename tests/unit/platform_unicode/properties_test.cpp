#include "platform/unicode/properties.hpp"

#include <gtest/gtest.h>

namespace platform::unicode {
namespace {

TEST(Properties, BinaryPropertiesOfSampleCharacters) {
    struct Case {
        char32_t c;
        bool white_space, xid_start, xid_continue, alphabetic, default_ignorable, bidi_control;
    };
    const Case cases[] = {
        {U'a', false, true, true, true, false, false},        {U'_', false, false, true, false, false, false},
        {U'7', false, false, true, false, false, false},      {U' ', true, false, false, false, false, false},
        {U'\u0085', true, false, false, false, false, false}, {U'\u3000', true, false, false, false, false, false},
        {U'\u00E9', false, true, true, true, false, false},   {U'\u0301', false, false, true, false, false, false},
        {U'\u200B', false, false, false, false, true, false}, {U'\u00AD', false, false, false, false, true, false},
        {U'\u200E', false, false, false, false, true, true},  {U'\u061C', false, false, false, false, true, true},
        {U'\u2066', false, false, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.c));
        EXPECT_EQ(is_white_space(c.c), c.white_space);
        EXPECT_EQ(is_xid_start(c.c), c.xid_start);
        EXPECT_EQ(is_xid_continue(c.c), c.xid_continue);
        EXPECT_EQ(is_alphabetic(c.c), c.alphabetic);
        EXPECT_EQ(is_default_ignorable(c.c), c.default_ignorable);
        EXPECT_EQ(is_bidi_control(c.c), c.bidi_control);
    }
}

TEST(Properties, NumberCategories) {
    EXPECT_TRUE(is_decimal_number(U'7'));
    EXPECT_TRUE(is_decimal_number(U'\u0663')); // Arabic-Indic three
    EXPECT_FALSE(is_decimal_number(U'\u2167'));
    EXPECT_TRUE(is_letter_number(U'\u2167')); // Roman numeral eight
    EXPECT_FALSE(is_letter_number(U'8'));
    EXPECT_TRUE(is_other_number(U'\u00B2')); // superscript two
    EXPECT_FALSE(is_other_number(U'2'));
}

} // namespace
} // namespace platform::unicode
