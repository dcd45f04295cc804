#include "platform/url/url.hpp"

#include <gtest/gtest.h>

namespace platform::url {
namespace {

Url parsed(std::string_view text) {
    auto url = Url::parse(text);
    if (!url) throw std::runtime_error("fixture URL does not parse: " + std::string(text));
    return *url;
}

TEST(UrlComponents, AccessorsReadTheParsedParts) {
    const Url url = parsed("HTTPS://us%20er:pw@Example.COM:8443/a/b?q=1#frag");
    EXPECT_EQ(url.scheme(), "https");
    EXPECT_TRUE(url.is_special());
    EXPECT_EQ(url.username(), "us%20er");
    EXPECT_EQ(url.password(), "pw");
    EXPECT_EQ(url.host_str(), "example.com");
    EXPECT_EQ(url.host()->kind, HostKind::Domain);
    EXPECT_EQ(url.port(), 8443);
    EXPECT_EQ(url.path(), "/a/b");
    EXPECT_EQ(url.path_segments(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(url.query(), "q=1");
    EXPECT_EQ(url.fragment(), "frag");

    const Url plain = parsed("https://example.com");
    EXPECT_EQ(plain.port(), std::nullopt);
    EXPECT_EQ(plain.port_or_known_default(), 443);
    EXPECT_EQ(plain.path(), "/");
    EXPECT_EQ(plain.query(), std::nullopt);
    EXPECT_EQ(plain.fragment(), std::nullopt);
    EXPECT_EQ(parsed("https://h/#").fragment(), "");

    const Url opaque = parsed("urn:bundra:acme/lib");
    EXPECT_TRUE(opaque.has_opaque_path());
    EXPECT_EQ(opaque.host_str(), std::nullopt);
    EXPECT_EQ(opaque.path(), "bundra:acme/lib");
    EXPECT_EQ(opaque.port_or_known_default(), std::nullopt);
}

TEST(UrlComponents, HostKinds) {
    EXPECT_EQ(parsed("http://10.0.0.1/").host()->kind, HostKind::Ipv4);
    EXPECT_EQ(parsed("http://[::1]/").host()->kind, HostKind::Ipv6);
    EXPECT_EQ(parsed("foo://Opaque/").host()->kind, HostKind::Opaque);
    EXPECT_EQ(parsed("file:///x").host()->kind, HostKind::Empty);
    EXPECT_EQ(parsed("foo:/x").host(), std::nullopt);
}

TEST(UrlComponents, SegmentSettersAppendEscapedSegments) {
    struct Case {
        const char* base;
        std::vector<std::string> segments;
        const char* expected;
    };
    const Case cases[] = {
        {"https://h/idx/", {"P", "N", "1.0.0", "project.kpar"}, "https://h/idx/P/N/1.0.0/project.kpar"},
        {"https://h/idx", {"index.json"}, "https://h/idx/index.json"},
        {"https://h/", {"index.json"}, "https://h/index.json"},
        {"https://h/idx/?token=1", {"index.json"}, "https://h/idx/index.json?token=1"},
        {"https://h/idx//", {"a"}, "https://h/idx//a"},
        {"https://h/idx/", {".", "..", "x"}, "https://h/idx/x"},
        {"https://h/", {"a b/c%d\\e?f#g+h:i\xC3\xBC"}, "https://h/a%20b%2Fc%25d%5Ce%3Ff%23g+h:i%C3%BC"},
        {"foo://h/", {"a\\b"}, "foo://h/a\\b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        Url url = parsed(c.base);
        ASSERT_TRUE(url.pop_if_empty_segment());
        for (const std::string& segment : c.segments)
            ASSERT_TRUE(url.push_segment(segment));
        EXPECT_EQ(url.href(), c.expected);
    }
    Url opaque = parsed("mailto:x");
    EXPECT_FALSE(opaque.push_segment("a"));
    EXPECT_FALSE(opaque.pop_if_empty_segment());
    EXPECT_EQ(opaque.href(), "mailto:x");
}

TEST(UrlComponents, PathSetterKeepsEverythingElse) {
    struct Case {
        const char* base;
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"https://u@h:81/pkgs/demo/?v=2#f", "/pkgs/demo", "https://u@h:81/pkgs/demo?v=2#f"},
        {"https://h/demo?v=2", "/demo/", "https://h/demo/?v=2"},
        {"https://h/", "", "https://h/"},
        {"https://h/x", "a/../b", "https://h/b"},
        {"https://h/x", "/a?b#c", "https://h/a%3Fb%23c"},
        {"https://h/x", "\\a\\b", "https://h/a/b"},
        {"foo://h/x", "y", "foo://h/y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        Url url = parsed(c.base);
        url.set_path(c.path);
        EXPECT_EQ(url.href(), c.expected);
    }
    Url opaque = parsed("mailto:x");
    opaque.set_path("/y");
    EXPECT_EQ(opaque.href(), "mailto:x");
}

TEST(UrlComponents, QuerySetterEncodesAndRemoves) {
    Url url = parsed("https://h/p?old#f");
    url.set_query("a b'c");
    EXPECT_EQ(url.href(), "https://h/p?a%20b%27c#f");
    url.set_query(std::nullopt);
    EXPECT_EQ(url.href(), "https://h/p#f");
    url.set_query("");
    EXPECT_EQ(url.href(), "https://h/p?#f");
    Url other = parsed("foo://h/p");
    other.set_query("a'b#c");
    EXPECT_EQ(other.href(), "foo://h/p?a'b%23c");
}

TEST(UrlComponents, EqualityFollowsTheParsedForm) {
    EXPECT_EQ(parsed("HTTP://H:80/a/./b"), parsed("http://h/a/b"));
    EXPECT_NE(parsed("http://h/a"), parsed("http://h/a/"));
    const Url once = parsed("https://Example.com:443/idx");
    EXPECT_EQ(parsed(once.href()), once);
}

TEST(UrlComponents, ErrorMessagesAreTheParserTexts) {
    EXPECT_EQ(Url::parse("http://").error().message(), "empty host");
    EXPECT_EQ(Url::parse("http://h:70000/").error().message(), "invalid port number");
    EXPECT_EQ(Url::parse("nope").error().message(), "relative URL without a base");
    EXPECT_EQ(ParseError(ParseErrorKind::Overflow).message(), "URLs more than 4 GB are not supported");
    EXPECT_EQ(ParseError(ParseErrorKind::RelativeUrlWithCannotBeABaseBase).message(),
              "relative URL with a cannot-be-a-base base");
}

} // namespace
} // namespace platform::url
