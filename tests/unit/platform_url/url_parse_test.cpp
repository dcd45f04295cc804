#include "platform/url/url.hpp"

#include <gtest/gtest.h>

#include <variant>

namespace platform::url {
namespace {

using Expected = std::variant<const char*, ParseErrorKind>;

struct Case {
    const char* input;
    const char* base; // nullptr: parsed on its own
    Expected expected;
};

std::string describe(const std::expected<Url, ParseError>& result) {
    return result ? result->href() : "error: " + result.error().message();
}

void check(const Case& c) {
    SCOPED_TRACE(std::string("input ") + c.input + (c.base ? std::string(" base ") + c.base : ""));
    std::expected<Url, ParseError> result = std::unexpected(ParseError(ParseErrorKind::Overflow));
    if (c.base) {
        const auto base = Url::parse(c.base);
        ASSERT_TRUE(base.has_value());
        result = base->join(c.input);
    } else {
        result = Url::parse(c.input);
    }
    if (const auto* href = std::get_if<const char*>(&c.expected)) {
        EXPECT_EQ(describe(result), *href);
        if (result) {
            EXPECT_EQ(describe(Url::parse(result->href())), *href) << "serialisation does not round-trip";
        }
    } else {
        EXPECT_EQ(describe(result), "error: " + ParseError(std::get<ParseErrorKind>(c.expected)).message());
    }
}

TEST(UrlParse, AbsoluteUrlsSerialiseInCanonicalForm) {
    const Case cases[] = {
        {"HTTP://EXAMPLE.com:80/a/../b/./c", nullptr, "http://example.com/b/c"},
        {"https://example.com:443", nullptr, "https://example.com/"},
        {"https://example.com:8443/x", nullptr, "https://example.com:8443/x"},
        {"http://example.com:/", nullptr, "http://example.com/"},
        {"http://h:0080/", nullptr, "http://h/"},
        {"ws://h:80/", nullptr, "ws://h/"},
        {"ftp://h:21/", nullptr, "ftp://h/"},
        {"non-spec://h:00080/", nullptr, "non-spec://h:80/"},
        {" \x01http://example.com/\t\na \x1F", nullptr, "http://example.com/a"},
        {"http://example.com/a b\"<>`{}?c d\"'<>#e f\"<>`", nullptr,
         "http://example.com/a%20b%22%3C%3E%60%7B%7D?c%20d%22%27%3C%3E#e%20f%22%3C%3E%60"},
        {"foo://h/?a'b", nullptr, "foo://h/?a'b"},
        {"http://example.com/\xC3\xBC?\xC3\xBC#\xC3\xBC", nullptr, "http://example.com/%C3%BC?%C3%BC#%C3%BC"},
        {"http://example.com/\xFF", nullptr, "http://example.com/%EF%BF%BD"},
        {"http://h/a/%2e%2E/b/%2E/c", nullptr, "http://h/b/c"},
        {"http://h/a/..", nullptr, "http://h/"},
        {"http://h/a/.", nullptr, "http://h/a/"},
        {"http://h?x", nullptr, "http://h/?x"},
        {"http://example.com/?#", nullptr, "http://example.com/?#"},
        {"http:\\\\host\\a\\b", nullptr, "http://host/a/b"},
        {"http:host", nullptr, "http://host/"},
        {"http:////host/", nullptr, "http://host/"},
        {"http://user:pa:ss@host/", nullptr, "http://user:pa%3Ass@host/"},
        {"http://a@b@host/", nullptr, "http://a%40b@host/"},
        {"http://@host/", nullptr, "http://host/"},
        {"http://:@host/", nullptr, "http://host/"},
        {"http://ex%41mple.com/", nullptr, "http://example.com/"},
        {"http://B\xC3\xBC"
         "cher.example/",
         nullptr, "http://xn--bcher-kva.example/"},
        {"http://xn--mnchen-3ya.de/", nullptr, "http://xn--mnchen-3ya.de/"},
        {"http://EXAMPLE.com./", nullptr, "http://example.com./"},
        {"mailto:User@Example.COM", nullptr, "mailto:User@Example.COM"},
        {"foo:bar baz", nullptr, "foo:bar baz"},
        {"urn:bundra:acme/lib", nullptr, "urn:bundra:acme/lib"},
        {"foo://Host/x", nullptr, "foo://Host/x"},
        {"foo://h%C3%BC\xC3\xBC/x", nullptr, "foo://h%C3%BC%C3%BC/x"},
        {"foo:///x", nullptr, "foo:///x"},
        {"foo://", nullptr, "foo://"},
        {"foo:/x", nullptr, "foo:/x"},
        {"web+demo:/.//not-a-host/", nullptr, "web+demo:/.//not-a-host/"},
        {"git+https://host/repo.git", nullptr, "git+https://host/repo.git"},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(UrlParse, IpAddressHosts) {
    const Case cases[] = {
        {"http://192.168.0.1/", nullptr, "http://192.168.0.1/"},
        {"http://0x7f.1/", nullptr, "http://127.0.0.1/"},
        {"http://4294967295/", nullptr, "http://255.255.255.255/"},
        {"http://017700000001/", nullptr, "http://127.0.0.1/"},
        {"http://1.2.3.4./", nullptr, "http://1.2.3.4/"},
        {"http://0x/", nullptr, "http://0.0.0.0/"},
        {"http://[0:0:0:0:0:0:0:1]/", nullptr, "http://[::1]/"},
        {"http://[1:0:0:2:0:0:0:3]/", nullptr, "http://[1:0:0:2::3]/"},
        {"http://[1:0:2:0:3:0:4:0]/", nullptr, "http://[1:0:2:0:3:0:4:0]/"},
        {"http://[1::]:8080/", nullptr, "http://[1::]:8080/"},
        {"http://[::ffff:192.168.1.1]/", nullptr, "http://[::ffff:c0a8:101]/"},
        {"http://[ABCD::EF]/", nullptr, "http://[abcd::ef]/"},
        {"foo://[::1]/", nullptr, "foo://[::1]/"},
        {"http://1.2.3.256/", nullptr, ParseErrorKind::InvalidIpv4Address},
        {"http://1.2.3.4.5/", nullptr, ParseErrorKind::InvalidIpv4Address},
        {"http://1.2.3.4.5./", nullptr, ParseErrorKind::InvalidIpv4Address},
        {"http://example.1./", nullptr, ParseErrorKind::InvalidIpv4Address},
        {"http://example.1../", nullptr, "http://example.1../"},
        {"http://0x100000000/", nullptr, ParseErrorKind::InvalidIpv4Address},
        {"http://1..2/", nullptr, ParseErrorKind::InvalidIpv4Address},
        {"http://09/", nullptr, ParseErrorKind::InvalidIpv4Address},
        {"http://[::1/", nullptr, ParseErrorKind::InvalidIpv6Address},
        {"http://[::1]x/", nullptr, ParseErrorKind::InvalidIpv6Address},
        {"http://[1:2:3:4:5:6:7:8:9]/", nullptr, ParseErrorKind::InvalidIpv6Address},
        {"http://[1:2:3:4:5:6:7]/", nullptr, ParseErrorKind::InvalidIpv6Address},
        {"http://[1::2::3]/", nullptr, ParseErrorKind::InvalidIpv6Address},
        {"http://[::1.2.3.04]/", nullptr, ParseErrorKind::InvalidIpv6Address},
        {"http://[::1.2.3]/", nullptr, ParseErrorKind::InvalidIpv6Address},
        {"http://[:1]/", nullptr, ParseErrorKind::InvalidIpv6Address},
        {"http://[1:]/", nullptr, ParseErrorKind::InvalidIpv6Address},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(UrlParse, RefusalsCarryTheirKind) {
    const Case cases[] = {
        {"http://", nullptr, ParseErrorKind::EmptyHost},
        {"http:", nullptr, ParseErrorKind::EmptyHost},
        {"http://user@/x", nullptr, ParseErrorKind::EmptyHost},
        {"http://:80/", nullptr, ParseErrorKind::EmptyHost},
        {"foo://:80/", nullptr, ParseErrorKind::EmptyHost},
        {"foo://u@/", nullptr, ParseErrorKind::EmptyHost},
        {"http://h:65536/", nullptr, ParseErrorKind::InvalidPort},
        {"http://h:8a/", nullptr, ParseErrorKind::InvalidPort},
        {"http://h:99999999999999999999/", nullptr, ParseErrorKind::InvalidPort},
        {"http://a b/", nullptr, ParseErrorKind::InvalidDomainCharacter},
        {"http://a%25b/", nullptr, ParseErrorKind::InvalidDomainCharacter},
        {"http://a<b/", nullptr, ParseErrorKind::InvalidDomainCharacter},
        {"foo://a b/", nullptr, ParseErrorKind::InvalidDomainCharacter},
        {"http://xn--a/", nullptr, ParseErrorKind::IdnaError},
        {"http://a\xE2\x80\x8D"
         "b/",
         nullptr, ParseErrorKind::IdnaError},
        {"http://%C2%AD/", nullptr, ParseErrorKind::IdnaError},
        {"example.com/idx", nullptr, ParseErrorKind::RelativeUrlWithoutBase},
        {"//host/x", nullptr, ParseErrorKind::RelativeUrlWithoutBase},
        {"", nullptr, ParseErrorKind::RelativeUrlWithoutBase},
        {"1http://h/", nullptr, ParseErrorKind::RelativeUrlWithoutBase},
        {"y", "mailto:x", ParseErrorKind::RelativeUrlWithCannotBeABaseBase},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(UrlParse, RelativeReferencesResolveAgainstTheBase) {
    const char* base = "http://a/b/c/d;p?q";
    const Case cases[] = {
        {"g", base, "http://a/b/c/g"},
        {"./g", base, "http://a/b/c/g"},
        {"g/", base, "http://a/b/c/g/"},
        {"/g", base, "http://a/g"},
        {"//g", base, "http://g/"},
        {"?y", base, "http://a/b/c/d;p?y"},
        {"g?y", base, "http://a/b/c/g?y"},
        {"#s", base, "http://a/b/c/d;p?q#s"},
        {"", base, "http://a/b/c/d;p?q"},
        {"..", base, "http://a/b/"},
        {"../../../g", base, "http://a/g"},
        {"\\g", base, "http://a/g"},
        {"http:g", base, "http://a/b/c/g"},
        {"https:g", base, "https://g/"},
        {"HTTP://other/x", base, "http://other/x"},
        {"..", "file:///C:/a/b", "file:///C:/"},
        {"/x", "file:///C:/a/b", "file:///C:/x"},
        {"x", "file:///a/b", "file:///a/x"},
        {"?q", "file:///a/b", "file:///a/b?q"},
        {"#f", "mailto:x", "mailto:x#f"},
        {"y", "foo://h/a/b", "foo://h/a/y"},
        {"//other", "foo://h/a", "foo://other"},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(UrlParse, FileUrls) {
    const Case cases[] = {
        {"file:///C|/x", nullptr, "file:///C:/x"},
        {"file://localhost/etc/x", nullptr, "file:///etc/x"},
        {"file://LOCALHOST/etc/x", nullptr, "file:///etc/x"},
        {"file://server/share", nullptr, "file://server/share"},
        {"file:/a", nullptr, "file:///a"},
        {"file:a", nullptr, "file:///a"},
        {"file:", nullptr, "file:///"},
        {"file://C:/x", nullptr, "file:///C:/x"},
        {"FILE:///a/../../b", nullptr, "file:///b"},
        {"file://a b/", nullptr, ParseErrorKind::InvalidDomainCharacter},
    };
    for (const Case& c : cases)
        check(c);
}

} // namespace
} // namespace platform::url
