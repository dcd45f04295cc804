#include "platform/iri/iri.hpp"
#include "platform/iri/iri_chars.hpp"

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
    const auto iri = Iri::parse("https://u@b\xC3\xBC"
                                "cher.example:1/x");
    ASSERT_TRUE(iri.has_value());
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
