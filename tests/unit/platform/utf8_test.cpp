#include "platform/text/utf8.hpp"

#include <gtest/gtest.h>

namespace platform::text {
namespace {

TEST(Utf8, Validation) {
    const std::pair<std::string, bool> cases[] = {
        {"plain", true},         {"\xc3\xa9", true},  {"\xf0\x9f\x98\x80", true},  {"\xc3", false},
        {"\xed\xa0\x80", false}, {"\xc0\xaf", false}, {"\xf4\x90\x80\x80", false}, {"\xff", false},
    };
    for (const auto& [bytes, valid] : cases)
        EXPECT_EQ(is_valid_utf8(bytes), valid) << bytes;
}

TEST(Utf8, LossyAndRoundTrip) {
    EXPECT_EQ(to_utf8_lossy("a\xff"
                            "b"),
              "a\xef\xbf\xbd"
              "b");
    const std::string text = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80";
    std::string rebuilt;
    for (std::size_t pos = 0; pos < text.size();)
        append_utf8(rebuilt, next_code_point(text, pos));
    EXPECT_EQ(rebuilt, text);
}

} // namespace
} // namespace platform::text
