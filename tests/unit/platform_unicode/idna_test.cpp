#include "platform/unicode/idna.hpp"

#include <gtest/gtest.h>

namespace platform::unicode {
namespace {

TEST(Idna, ConvertsToAscii) {
    const std::pair<const char*, const char*> cases[] = {
        {"B\u00FCcher.example", "xn--bcher-kva.example"},
        {"EXAMPLE.com", "example.com"},
        {"xn--mnchen-3ya.de", "xn--mnchen-3ya.de"},
        {"fa\u00DF.de", "xn--fa-hia.de"},   // non-transitional: ß kept
        {"\uFF21\uFF22.com", "ab.com"},     // full-width letters are mapped
        {"a--b.example", "a--b.example"},   // no hyphen checks
        {"-lead.example", "-lead.example"}, //
        {"under_score.example", "under_score.example"},
        {"trailing.dot.", "trailing.dot."},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(domain_to_ascii(input), expected);
    }
}

TEST(Idna, RefusesInvalidDomains) {
    for (const char* input : {"xn--a.example", "xn--mnchen-3y!.de", "a\u200Db.example", "\u0301a.example", ""}) {
        SCOPED_TRACE(input);
        EXPECT_EQ(domain_to_ascii(input), std::nullopt);
    }
}

} // namespace
} // namespace platform::unicode
