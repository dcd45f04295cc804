/*
 * Checks the values that parsing produces: kinds, exact numbers, repeated keys and equality
 * between whole and streamed reads. Integers keep their exact value while they fit 64 bits, signed
 * or unsigned, and become floating point beyond that. Objects remember the order of their keys,
 * which the tests read through the iterator.
 */
#include "chunked_source.hpp"
#include "platform/json/json_decode.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace platform::json {
namespace {

TEST(JsonValue, ReadsEveryKindOfValue) {
    auto parsed = parse(" {\"a\": [null, true, false, 0, -7, 2.5, \"x\\u00e9\\ud83d\\ude00\\n\"], \"b\": {}} ");
    ASSERT_TRUE(parsed) << parsed.error().message();
    Object b;
    Object expected;
    expected.insert_or_assign("a", Array{nullptr, true, false, 0, -7, 2.5, "x\xC3\xA9\xF0\x9F\x98\x80\n"});
    expected.insert_or_assign("b", b);
    EXPECT_EQ(*parsed, Value(expected));
}

TEST(JsonValue, IntegersAreExactToSixtyFourBits) {
    struct Case {
        std::string text;
        Number expected;
    };
    // The rows sit on both sides of each limit: 18446744073709551615 stays an integer and one more
    // becomes a float. An exponent makes a float even of a whole number such as 1e3, and 1e-400
    // underflows to zero without an error.
    const std::vector<Case> cases = {
        {"18446744073709551615", Number(std::numeric_limits<std::uint64_t>::max())},
        {"-9223372036854775808", Number(std::numeric_limits<std::int64_t>::min())},
        {"9223372036854775807", Number(std::uint64_t{9223372036854775807u})},
        {"-1", Number(std::int64_t{-1})},
        {"18446744073709551616", Number(18446744073709551616.0)},
        {"-9223372036854775809", Number(-9223372036854775809.0)},
        {"1e3", Number(1000.0)},
        {"0.1", Number(0.1)},
        {"1e-400", Number(0.0)},
    };
    for (const auto& [text, expected] : cases) {
        auto parsed = parse(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(parsed->as_number(), expected) << text;
    }
    // Integers have no negative zero, so "-0" must become a float. The sign is tested with signbit
    // because -0.0 == 0.0 is true.
    auto negative_zero = parse("-0");
    ASSERT_TRUE(negative_zero && negative_zero->as_number().is_float());
    EXPECT_TRUE(std::signbit(negative_zero->as_number().as_float()));
}

TEST(JsonValue, RepeatedKeyKeepsFirstPositionAndLastValue) {
    // The second text repeats "b" only after nine other keys, so the rule is checked on a larger
    // object as well as a small one.
    for (const std::string& text : {std::string("{\"b\":1,\"a\":2,\"b\":3}"),
                                    std::string("{\"b\":1,\"a\":2,\"k1\":0,\"k2\":0,\"k3\":0,\"k4\":0,\"k5\":0,"
                                                "\"k6\":0,\"k7\":0,\"k8\":0,\"b\":3}")}) {
        auto parsed = parse(text);
        ASSERT_TRUE(parsed) << text;
        const Object& object = parsed->as_object();
        EXPECT_EQ(object.begin()->first, "b");
        EXPECT_EQ(std::next(object.begin())->first, "a");
        ASSERT_NE(object.find("b"), nullptr);
        EXPECT_EQ(*object.find("b"), Value(3));
        EXPECT_EQ(object.find("missing"), nullptr);
    }
}

TEST(JsonValue, StreamingInSmallPiecesGivesTheSameValue) {
    std::string text = "[";
    for (int i = 0; i < 2000; ++i)
        text += "{\"key\": \"value " + std::to_string(i) + "\", \"n\": 1.25},\n";
    // A closing string without a comma is needed because each object above ends in one, and a
    // trailing comma would be refused.
    text += "\"\\u00e9 end\"]";
    auto whole = parse(text);
    ASSERT_TRUE(whole);
    // The text is far longer than 4096 bytes, so even the largest chunk needs many reads, and a
    // chunk of seven breaks the rows at shifting points.
    for (const std::size_t chunk : {1u, 7u, 4096u}) {
        testing::ChunkedSource source(text, chunk);
        auto streamed = parse(source);
        ASSERT_TRUE(streamed) << chunk;
        EXPECT_EQ(*streamed, *whole) << chunk;
    }
}

} // namespace
} // namespace platform::json
