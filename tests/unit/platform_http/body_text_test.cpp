/*
 * Checks how body bytes become UTF-8 text, first from literals and then over HTTP. The table test
 * pairs raw bytes and an optional content type with the expected UTF-8, and a second test checks
 * how the charset parameter is picked out of a header value. The last test opens real responses
 * from a local fixture server, so the charset comes from the received headers and a transfer that
 * breaks off has to surface as an error.
 */
#include "platform/http/body_text.hpp"

#include "tests/support/http_fixture.hpp"

#include <gtest/gtest.h>

namespace platform::http {
namespace {

TEST(BodyText, DecodedByTheCharsetOfTheContentType) {
    struct Case {
        const char* what;
        std::string body;
        std::optional<std::string_view> content_type;
        std::string text;
    };
    // Literals such as "a\xFF" "b" are split because a hex escape takes in every hex digit after
    // it, so an unsplit b would join the escape. The UTF-16 rows pass an explicit length because
    // their text holds zero bytes, at which a plain C string would end: FE FF 00 E9 is a
    // big-endian mark and then U+00E9, expected as C3 A9.
    const std::vector<Case> cases = {
        {"no content type", "caf\xC3\xA9", std::nullopt, "caf\xC3\xA9"},
        {"no charset", "caf\xC3\xA9", "application/json", "caf\xC3\xA9"},
        {"utf-8, malformed bytes replaced", "a\xFF" "b", "text/plain; charset=utf-8", "a\xEF\xBF\xBD" "b"},
        {"iso-8859-1", "caf\xE9", "application/json; charset=ISO-8859-1", "caf\xC3\xA9"},
        {"latin1, quoted, among other parameters", "\xE9t\xE9", "text/plain;format=flowed; charset=\"latin1\"",
         "\xC3\xA9t\xC3\xA9"},
        {"us-ascii: a byte above 127 is malformed", "caf\xE9", "text/plain; CHARSET=us-ascii", "caf\xEF\xBF\xBD"},
        {"windows-1252", "\x80" "5", "text/plain; charset=windows-1252", "\xE2\x82\xAC" "5"},
        {"unknown charset counts as UTF-8", "caf\xC3\xA9", "text/plain; charset=x-no-such-charset", "caf\xC3\xA9"},
        {"unknown charset, malformed bytes replaced", "caf\xE9", "text/plain; charset=klingon", "caf\xEF\xBF\xBD"},
        {"UTF-8 byte-order mark dropped", "\xEF\xBB\xBF{}", "application/json", "{}"},
        {"UTF-16LE byte-order mark overrides the charset", std::string("\xFF\xFE{\0}\0", 6),
         "application/json; charset=iso-8859-1", "{}"},
        {"UTF-16BE byte-order mark", std::string("\xFE\xFF\0\xE9", 4), std::nullopt, "\xC3\xA9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode_body_text(c.body, c.content_type), c.text) << c.what;
}

TEST(BodyText, CharsetParameter) {
    EXPECT_EQ(content_type_charset("text/plain; charset=UTF-8"), "UTF-8");
    // The charset=x inside the quoted name belongs to that value, so a plain search for "charset="
    // would wrongly find x. Spaces around the equals sign and before the semicolon are not part of
    // the result.
    EXPECT_EQ(content_type_charset("text/plain; name=\"a;charset=x\"; charset = latin1 ;q=1"), "latin1");
    EXPECT_EQ(content_type_charset("text/plain; charset=\"a\\\"b\""), "a\"b");
    // A parameter name without a value gives the same result as no charset at all.
    EXPECT_EQ(content_type_charset("text/plain; charset"), std::nullopt);
    EXPECT_EQ(content_type_charset("text/plain"), std::nullopt);
}

// An opened response is read only when asked; its charset comes from the response itself.
TEST(BodyText, ReadFromAnOpenedResponse) {
    using test_support::HttpFixture;
    HttpFixture server({{.path = "/latin1",
                         .headers = {{"Content-Type", "text/plain; charset=iso-8859-1"}},
                         .body = "d\xC3\xA9j\xC3\xA0 vu",
                         .body_encoding = "latin-1"},
                        {.path = "/cut", .body = "0123456789", .cut_after = 4}});
    const auto client = build_http_client().value();
    auto latin1 = client.open(Request{Method::Get, server.url("/latin1"), {}, std::nullopt, {}}).value();
    EXPECT_EQ(read_body_text(latin1).value(), "d\xC3\xA9j\xC3\xA0 vu");

    auto cut = client.open(Request{Method::Get, server.url("/cut"), {}, std::nullopt, {}});
    ASSERT_TRUE(cut.has_value()); // the head arrived whole
    EXPECT_EQ(cut->status, 200);
    // Only 4 of the 10 bytes arrive, and the read reports a body error rather than returning
    // "0123" as if it were the whole text.
    const auto text = read_body_text(*cut);
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error().kind(), HttpError::Kind::Body);
}

} // namespace
} // namespace platform::http
