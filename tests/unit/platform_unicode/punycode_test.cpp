#include "platform/unicode/punycode.hpp"

#include <gtest/gtest.h>

namespace platform::unicode {
namespace {

TEST(Punycode, DecodesValidLabels) {
    EXPECT_EQ(punycode_decode("mnchen-3ya"), "m\u00FCnchen");
    EXPECT_EQ(punycode_decode("bcher-kva"), "b\u00FCcher");
    EXPECT_EQ(punycode_decode("MNCHEN-3YA"), "M\u00FCNCHEN"); // digits in either case
    // RFC 3492, sample (A): Arabic (Egyptian).
    EXPECT_EQ(punycode_decode("egbpdaj6bu4bxfgehfvwxn"),
              "\u0644\u064A\u0647\u0645\u0627\u0628\u062A\u0643\u0644\u0645\u0648\u0634\u0639\u0631\u0628\u064A"
              "\u061F");
    EXPECT_EQ(punycode_decode("abc-"), "abc");
    EXPECT_EQ(punycode_decode(""), "");
}

TEST(Punycode, RefusesInvalidLabels) {
    for (const char* label : {"mnchen-3y!", "mnchen-3y", "\xC3\xBC-3ya", "zzzzzzzzzzzz", "99999999999"}) {
        SCOPED_TRACE(label);
        EXPECT_EQ(punycode_decode(label), std::nullopt);
    }
    EXPECT_EQ(punycode_decode(std::string(max_punycode_label_bytes + 1, 'a') + "-3ya"), std::nullopt);
}

} // namespace
} // namespace platform::unicode
