/*
 * Pins the message and position of JSON syntax errors, which callers see word for word. One table
 * of bad inputs is parsed twice, from memory and from a source that yields one byte per read, and
 * both must give the same text. Further tests fix the nesting limit, hold skipped members to the
 * same rules as parsed ones, and show that a failing source reports its own error instead of a
 * syntax error.
 */
#include "chunked_source.hpp"
#include "platform/json/json_decode.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::json {
namespace {

struct SyntaxCase {
    std::string input;
    std::string message;
};

// The result is well formed at any depth, so a refusal can only come from the nesting limit.
std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

const std::vector<SyntaxCase> kSyntaxCases = {
    {"", "EOF while parsing a value at line 1 column 0"},
    {"  \n ", "EOF while parsing a value at line 2 column 1"},
    {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
    {"x", "expected value at line 1 column 1"},
    {"{} x", "trailing characters at line 1 column 4"},
    {"1a", "trailing characters at line 1 column 2"},
    {"[1,]", "trailing comma at line 1 column 4"},
    {"[\n1,\n]", "trailing comma at line 3 column 1"},
    {"{\"a\":1,}", "trailing comma at line 1 column 8"},
    {"{1:2}", "key must be a string at line 1 column 2"},
    {"{\"a\":1,2}", "key must be a string at line 1 column 8"},
    {"{\"a\" 1}", "expected `:` at line 1 column 6"},
    {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
    {"[1 2]", "expected `,` or `]` at line 1 column 4"},
    {"[1", "EOF while parsing a list at line 1 column 2"},
    {"[1,", "EOF while parsing a value at line 1 column 3"},
    {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
    {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
    {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
    {"\"abc", "EOF while parsing a string at line 1 column 4"},
    {"\"\\u00", "EOF while parsing a string at line 1 column 5"},
    {"tru", "EOF while parsing a value at line 1 column 3"},
    {"trux", "expected ident at line 1 column 4"},
    {"\"\\x\"", "invalid escape at line 1 column 3"},
    {"\"\\u12G4\"", "invalid escape at line 1 column 7"},
    {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
    {"\"\xff\"", "invalid unicode code point at line 1 column 3"},
    {"\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7"},
    {"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
    {"\"\\uD800x\"", "unexpected end of hex escape at line 1 column 8"},
    {"01", "invalid number at line 1 column 2"},
    {"-", "EOF while parsing a value at line 1 column 1"},
    {"-a", "invalid number at line 1 column 2"},
    {"1.", "EOF while parsing a value at line 1 column 2"},
    {"1.a", "invalid number at line 1 column 3"},
    {"1e", "EOF while parsing a value at line 1 column 2"},
    {"1e+", "EOF while parsing a value at line 1 column 3"},
    {"1ex", "invalid number at line 1 column 3"},
    {"1e400", "number out of range at line 1 column 5"},
    {"-1e400", "number out of range at line 1 column 6"},
    {"100e777777777777777777777777777", "number out of range at line 1 column 14"},
    {std::string(310, '1'), "number out of range at line 1 column 310"},
    {nested_arrays(128), "recursion limit exceeded at line 1 column 128"},
    {"{\"a\":" + nested_arrays(127) + "}", "recursion limit exceeded at line 1 column 132"},
};

TEST(JsonSyntax, ErrorsCarryMessageAndPosition) {
    for (const auto& [input, message] : kSyntaxCases) {
        auto parsed = parse(input);
        ASSERT_FALSE(parsed) << input;
        EXPECT_EQ(parsed.error().message(), message) << input;
    }
}

TEST(JsonSyntax, StreamingInSmallPiecesReportsTheSamePositions) {
    for (const auto& [input, message] : kSyntaxCases) {
        // With one byte per read, each token is split at each point, so the reader must carry its
        // position and any half-read escape or number from one read to the next.
        testing::ChunkedSource source(input, 1);
        auto parsed = parse(source);
        ASSERT_FALSE(parsed) << input;
        EXPECT_EQ(parsed.error().message(), message) << input;
    }
}

TEST(JsonSyntax, NestingUpToTheLimitIsAccepted) {
    // 127 levels are the most allowed, and the object in the next check uses up one, leaving 126
    // for the arrays.
    EXPECT_TRUE(parse(nested_arrays(127)));
    EXPECT_TRUE(parse("{\"a\":" + nested_arrays(126) + "}"));
}

TEST(JsonSyntax, SkippedMembersObeyTheSameRules) {
    auto decoder = [](Decoder& d) {
        return d.object("a map", [](MapAccess& map) -> Result<void> {
            std::string key;
            // The loop ends on an error or when next_key yields false at the closing brace. Each
            // value is skipped before the next key is asked for, and repeated keys pass because
            // nothing here compares them.
            for (;;) {
                auto more = map.next_key(key);
                if (!more) return std::unexpected(more.error());
                if (!*more) return {};
                if (auto skipped = map.skip_value(); !skipped) return skipped;
            }
        });
    };
    EXPECT_TRUE(decode("{\"a\": [1, {\"b\": null}], \"a\": \"x\"}", decoder));
    // Skipping builds no value but still counts depth: five bytes come before the arrays, and the
    // 127th bracket, at column 132, is one level too many.
    EXPECT_EQ(decode("{\"a\":" + nested_arrays(127) + "}", decoder).error().message(),
              "recursion limit exceeded at line 1 column 132");
    EXPECT_EQ(decode("{\"a\": [1,]}", decoder).error().message(), "trailing comma at line 1 column 10");
}

TEST(JsonSyntax, FailureOfTheSourceShowsItsOwnMessageWithoutPosition) {
    // The source gives at most three bytes per read and fails once ten are out, which is just
    // after the opening quote of the value, so the failure strikes inside a string. It must not be
    // taken for the end of the input.
    testing::ChunkedSource source("{\"name\": \"abcdef\"}", 3, 10);
    auto parsed = parse(source);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().category(), Error::Category::Io);
    EXPECT_EQ(parsed.error().message(), "disk on fire");

    // The value is complete after three bytes and the source fails after four, so this holds only
    // if the parser reads on through the trailing space to the end.
    testing::ChunkedSource after_value("[1]   ", 1, 4);
    EXPECT_EQ(parse(after_value).error().message(), "disk on fire");
}

} // namespace
} // namespace platform::json
