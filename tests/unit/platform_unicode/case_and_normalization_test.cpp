/*
 * Checks case folding, lower casing and NFC on texts where the result differs in length from the
 * input, or where a similar mapping would give another answer.
 */
#include "platform/unicode/case_mapping.hpp"
#include "platform/unicode/normalization.hpp"

#include <gtest/gtest.h>

namespace platform::unicode {
namespace {

TEST(CaseMapping, FullFoldingExpandsAndIgnoresLocale) {
    EXPECT_EQ(fold_case("Stra\u00DFe"), "strasse");
    EXPECT_EQ(fold_case("\u039F\u03A3"), "\u03BF\u03C3");
    EXPECT_EQ(fold_case("I"), "i"); // no Turkish dotless i
    EXPECT_EQ(fold_case("\uFB01"), "fi");
    EXPECT_EQ(fold_case(""), "");
}

TEST(CaseMapping, RootLowerCasing) {
    EXPECT_EQ(to_lower("ABC \u00C9"), "abc \u00E9");
    EXPECT_EQ(to_lower("\u0130"), "i\u0307");
    EXPECT_EQ(to_lower("Stra\u00DFe"), "stra\u00DFe");
}

// The byte 0xFF never occurs in UTF-8.
TEST(CaseMapping, InvalidBytesBecomeReplacementCharacter) { EXPECT_EQ(fold_case("a\xFF"), "a\uFFFD"); }

TEST(Normalization, ComposesToNfc) {
    EXPECT_EQ(to_nfc("e\u0301"), "\u00E9");
    EXPECT_EQ(to_nfc("\u212B"), "\u00C5"); // singleton decomposition
    EXPECT_EQ(to_nfc("\uFB01"), "\uFB01"); // compatibility forms stay
    EXPECT_EQ(to_nfc("plain"), "plain");
}

} // namespace
} // namespace platform::unicode
