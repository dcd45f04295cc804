/*
 * Checks that absolute IRIs are split, validated and refused as the tables here spell out. Each
 * table row goes through Iri::parse, which gives the components or an error, and through
 * Iri::check, which must reach the same verdict and, on refusal, the same message. A quick
 * one-pass test for plain ASCII text is held against that verdict, and the character classes are
 * probed around the edges of their ranges. Offsets count UTF-8 bytes from zero, not characters.
 */
#include "platform/iri/iri.hpp"
#include "platform/iri/iri_chars.hpp"
#include "platform/iri/plain_ascii_iri.hpp"

#include <gtest/gtest.h>

namespace platform::iri {
namespace {

using Opt = std::optional<std::string_view>;

struct Components {
    const char* text;
    const char* scheme;
    Opt userinfo, host;
    std::optional<HostKind> kind;
    Opt port;
    const char* path;
    Opt query, fragment;
};

TEST(Iri, ComponentsKeepTheTextAsWritten) {
    const Components cases[] = {
        {"HTTPS://us:pw@M\xC3\xBCnchen.Example:8080/a/../b?q=1&\xEE\x80\x80#f/?", "HTTPS", "us:pw",
         "M\xC3\xBCnchen.Example", HostKind::RegName, "8080", "/a/../b", "q=1&\xEE\x80\x80", "f/?"},
        {"urn:bundra:Acme%20Corp/My%20Lib", "urn", {}, {}, {}, {}, "bundra:Acme%20Corp/My%20Lib", {}, {}},
        {"pkg:bundra/acme/widgets", "pkg", {}, {}, {}, {}, "bundra/acme/widgets", {}, {}},
        {"http://example.com", "http", {}, "example.com", HostKind::RegName, {}, "", {}, {}},
        {"http://example.com?x#", "http", {}, "example.com", HostKind::RegName, {}, "", "x", ""},
        {"http://192.168.0.1:/x", "http", {}, "192.168.0.1", HostKind::Ipv4, "", "/x", {}, {}},
        {"http://192.168.0.256/", "http", {}, "192.168.0.256", HostKind::RegName, {}, "/", {}, {}},
        {"http://01.2.3.4/", "http", {}, "01.2.3.4", HostKind::RegName, {}, "/", {}, {}},
        {"http://[::1]:80/", "http", {}, "[::1]", HostKind::IpLiteral, "80", "/", {}, {}},
        {"http://[v7.a:b]/", "http", {}, "[v7.a:b]", HostKind::IpLiteral, {}, "/", {}, {}},
        {"file:///tmp/x", "file", {}, "", HostKind::RegName, {}, "/tmp/x", {}, {}},
        {"mailto:a@b.example", "mailto", {}, {}, {}, {}, "a@b.example", {}, {}},
        {"x:", "x", {}, {}, {}, {}, "", {}, {}},
        {"acme:thing", "acme", {}, {}, {}, {}, "thing", {}, {}},
    };
    for (const Components& c : cases) {
        SCOPED_TRACE(c.text);
        const auto iri = Iri::parse(c.text);
        ASSERT_TRUE(iri.has_value()) << iri.error().message();
        EXPECT_TRUE(Iri::check(c.text).has_value());
        EXPECT_EQ(iri->as_str(), c.text);
        EXPECT_EQ(iri->scheme(), c.scheme);
        EXPECT_EQ(iri->userinfo(), c.userinfo);
        EXPECT_EQ(iri->host(), c.host);
        EXPECT_EQ(iri->has_authority(), c.host.has_value());
        EXPECT_EQ(iri->host_kind(), c.kind);
        EXPECT_EQ(iri->port(), c.port);
        EXPECT_EQ(iri->path(), c.path);
        EXPECT_EQ(iri->query(), c.query);
        EXPECT_EQ(iri->fragment(), c.fragment);
    }
}

TEST(Iri, HostSpanGivesByteOffsets) {
    // The literal is split because a hex escape swallows the hex digits after it, and the c of
    // "cher" would otherwise join \xBC.
    const auto iri = Iri::parse("https://u@b\xC3\xBC"
                                "cher.example:1/x");
    ASSERT_TRUE(iri.has_value());
    // The scheme and slashes take bytes 0 to 7, u is 8 and @ is 9, so the host starts at 10. It is
    // 15 bytes long because ü takes two, and the end, 25, is exclusive.
    EXPECT_EQ(iri->host_span(), (Span{10, 25}));
    EXPECT_EQ(iri->authority(), "u@b\xC3\xBC"
                                "cher.example:1");
}

TEST(Iri, RefusalsNameTheFaultInParseAndCheck) {
    const std::pair<const char*, const char*> cases[] = {
        {"acme/lib", "no scheme found in an absolute IRI"},
        {"../lib", "no scheme found in an absolute IRI"},
        {"", "no scheme found in an absolute IRI"},
        {"//host/x", "no scheme found in an absolute IRI"},
        {"1a:x", "no scheme found in an absolute IRI"},
        {"https://example.com/a b", "invalid character U+0020 in the path at byte 21"},
        {"https://exa mple.com/", "invalid character U+0020 in the host at byte 11"},
        {"urn:x:a\tb", "invalid character U+0009 in the path at byte 7"},
        {"http://a/<x>", "invalid character `<` in the path at byte 9"},
        {"http://a/x#y#z", "invalid character `#` in the fragment at byte 12"},
        {"http://a/x#\xEE\x80\x80", "invalid character `\xEE\x80\x80` in the fragment at byte 11"},
        {"http://a/\xC2\x85", "invalid character U+0085 in the path at byte 9"},
        {"http://a@b@c/", "invalid character `@` in the host at byte 10"},
        {"http://a[b@c/", "invalid character `[` in the user information at byte 8"},
        {"http://a:8x/", "invalid character `x` in the port at byte 10"},
        {"http://a/%zz", "invalid percent-encoding at byte 9"},
        {"http://a/%4", "invalid percent-encoding at byte 9"},
        {"http://a/\xFF", "invalid UTF-8 at byte 9"},
        {"http://a/\xC3", "invalid UTF-8 at byte 9"},
        {"http://[::1/", "invalid IP literal in the host at byte 7"},
        {"http://[12345::]/", "invalid IP literal in the host at byte 7"},
        {"http://[::1]x/", "invalid character `x` in the host at byte 12"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        const auto iri = Iri::parse(text);
        ASSERT_FALSE(iri.has_value());
        EXPECT_EQ(iri.error().message(), message);
        const auto checked = Iri::check(text); // the same fault, at the same byte
        ASSERT_FALSE(checked.has_value());
        EXPECT_EQ(checked.error().message(), message);
    }
}

TEST(PlainAsciiIri, AcceptsOnlyWhatTheGrammarAccepts) {
    // A false plain is no refusal, only a handover to the full grammar, so the rows pair it with
    // either verdict. A true plain must come with a true valid, or the quick pass would let in
    // text that the grammar rejects.
    struct Case {
        const char* text;
        bool plain; // taken in one pass
        bool valid; // the grammar's answer
    };
    const Case cases[] = {
        {"http://127.0.0.1:40385/bench/lib250/1.0.0/project.kpar", true, true},
        {"https://example.com/a/b?q=1&r=(2)#frag/?", true, true},
        {"HTTPS+x-1.y://h", true, true},
        {"http://example.com", true, true},
        {"http://:80/", true, true},     // empty host
        {"http://h:/x", true, true},     // empty port
        {"file:///tmp/x", true, true},
        {"pkg:bundra/acme/widgets", true, true},
        {"mailto:a@b.example", true, true}, // `@` in a path
        {"x:", true, true},
        {"x:?#", true, true},
        {"http://h/a:b@c!$&'()*+,;=~_-.", true, true},
        // Forms the one pass leaves to the grammar, which accepts them.
        {"http://user:pw@h/", false, true},
        {"http://[::1]:80/", false, true},
        {"http://h/%41", false, true},
        {"http://M\xC3\xBCnchen.example/", false, true},
        {"http://h/x?\xEE\x80\x80", false, true},
        // Texts the grammar refuses.
        {"", false, false},
        {"1a:x", false, false},
        {"acme/lib", false, false},
        {"http", false, false},
        {"http://h:8x/", false, false},
        {"http://h:1:2/", false, false},
        {"http://a b/", false, false},
        {"http://h/a b", false, false},
        {"http://h/<x>", false, false},
        {"http://h/x#y#z", false, false},
        {"http://h/x?y#z\x7F", false, false},
        {"http://h/\x01", false, false},
        {"http://h/%zz", false, false},
        {"http://h/\xFF", false, false},
        {"http://[::1/", false, false},
        {"http://a@b@c/", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(is_plain_ascii_iri(c.text), c.plain);
        EXPECT_EQ(Iri::parse(c.text).has_value(), c.valid);
        EXPECT_EQ(Iri::check(c.text).has_value(), c.valid);
    }
}

// Both sides of a boundary are tested where one could slip, such as 0x9F and 0xA0. The last two
// code points of a plane are noncharacters, hence 0x1FFFE, and the range in plane 14 starts at
// 0xE1000, so 0xE0001 lies outside it.
TEST(IriChars, UcscharRanges) {
    EXPECT_TRUE(is_ucschar(0xA0));
    EXPECT_FALSE(is_ucschar(0x9F));
    EXPECT_FALSE(is_ucschar(0xE000)); // private use is iprivate, not ucschar
    EXPECT_TRUE(is_iprivate(0xE000));
    EXPECT_FALSE(is_ucschar(0xFDD0)); // noncharacters
    EXPECT_TRUE(is_ucschar(0x1F600));
    EXPECT_FALSE(is_ucschar(0x1FFFE));
    EXPECT_FALSE(is_ucschar(0xE0001));
    EXPECT_TRUE(is_ucschar(0xE1000));
    EXPECT_FALSE(is_ucschar(0xF0000));
}

} // namespace
} // namespace platform::iri
