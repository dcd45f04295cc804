/*
 * Turns IRI text into readable names and escaped text into UTF-8, comparing both with fixed
 * tables. The name tests go through normalized(), which parses first, so a bad fixture throws
 * instead of passing as a wrong name. The decoding test calls decode_escapes_to_utf8 directly on
 * plain text that need not be an IRI.
 */
#include "core/model/iri_normalize.hpp"

#include "core/model/escape_decoding.hpp"

#include <gtest/gtest.h>

namespace bundra::model {
namespace {

std::string normalized(std::string_view text) {
    const auto iri = platform::iri::Iri::parse(text);
    if (!iri) throw std::runtime_error("fixture is not an IRI: " + std::string(text));
    return normalize_iri(*iri);
}

TEST(NormalizeIri, ReadableNames) {
    // Spaces become `_`, path separators `.` and other symbols `-`. A run of `-` and `_` collapses
    // to one, so `a%20%20-%20b` gives `a_b`, while dots are kept one for one, as in `a...b`. A
    // name with nothing left becomes `project`.
    const std::pair<const char*, const char*> cases[] = {
        {"urn:bundra:Acme%20Corp/My%20Lib", "acme_corp.my_lib"},
        {"urn:bundra:Acme/Lib.KPAR", "acme.lib"},
        {"pkg:bundra/acme/widgets", "acme-widgets"},
        {"pkg:bundra/Acme-Corp/Widgets", "bundra.acme-corp.widgets"},
        {"urn:x:a?q=1", "x.a-q-1"},
        {"https://a.b/models/lib.kpar", "a.b-models.lib"},
        {"https://user@xn--mnchen-3ya.de:8080/lib#frag", "m\xC3\xBCnchen.de-lib"},
        {"https://xn--zz!.de/x", "xn-zz-de-x"}, // undecodable label kept, then collapsed
        {"urn:bundra:a/%3A/b", "a...b"},
        {"urn:bundra:a~b", "a-b"},
        {"urn:bundra:_a_", "a"},
        {"urn:bundra:a.b-c_d", "a.b-c_d"},
        {"urn:bundra:a%20%20-%20b", "a_b"},
        {"urn:bundra:a%09b", "a_b"},
        {"urn:bundra:a-%E2%80%8Eb", "a-b"},
        {"urn:bundra:a%E2%80%8E%EF%BF%BDb", "a-b"},
        {"urn:bundra:STRA%C3%9FE", "strasse"},
        {"urn:bundra:e%CC%81", "\xC3\xA9"},
        {"urn:bundra:%2F%20%E2%80%8B", "project"},
        {"urn:bundra:.kpar", "project"},
        {"urn:bundra:x?", "x"},
        {"urn:other:x", "other.x"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(normalized(text), expected) << text;
}

TEST(NormalizeIri, CutsLongNamesOnCharacterBoundaries) {
    // The limit is 120 bytes, not characters: 118 letters and one two-byte character fill it
    // exactly, so the second such character is dropped whole.
    std::string long_path = "urn:bundra:" + std::string(118, 'a') + "%C3%A9%C3%A9";
    const std::string cut = normalized(long_path);
    EXPECT_EQ(cut, std::string(118, 'a') + "\xC3\xA9");

    std::string separators = "urn:bundra:" + std::string(119, 'a') + "-b";
    EXPECT_EQ(normalized(separators), std::string(119, 'a')); // the `-` left at the cut goes too
}

TEST(EscapeDecoding, GathersValidCharactersAndDropsBrokenOnes) {
    // In `%C3%C3%BC` the second C3 breaks the first sequence but opens a new one, which BC
    // completes, so one character comes out.
    const std::pair<const char*, const char*> cases[] = {
        {"a%20b", "a b"},
        {"%C3%BC", "\xC3\xBC"},
        {"%F0%9F%98%80", "\xF0\x9F\x98\x80"},
        {"%C3x", "x"},   // cut short by unescaped text
        {"%C3", ""},     // cut short by the end
        {"%C3%41", "A"}, // the breaking byte starts anew, ASCII at once
        {"%C3%C3%BC", "\xC3\xBC"},
        {"%E0%80%80a", "a"}, // overlong: never a character
        {"%FFa", "a"},       // cannot begin a character
        {"%zz%4", "%zz%4"},  // not escapes
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(decode_escapes_to_utf8(input), expected) << input;
}

} // namespace
} // namespace bundra::model
