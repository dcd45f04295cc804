#include "platform/text/utf8.hpp"
#include "platform/text/utf8_stream_check.hpp"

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

// ASCII is passed over in blocks of sixty-four and sixteen bytes: a sequence past ASCII, sound or
// not, is judged in every place of a long text, at either side of every block's edge.
TEST(Utf8, ValidationFindsEverySequenceInLongAsciiTexts) {
    const std::pair<std::string, bool> sequences[] = {
        {"\xc3\xa9", true}, {"\xf0\x9f\x98\x80", true}, {"\xc3", false}, {"\xff", false}, {"\x80", false},
        {"\xe2\x82", false},
    };
    for (const std::size_t length : {0, 15, 16, 63, 64, 65, 150}) {
        const std::string ascii(length, 'a');
        EXPECT_TRUE(is_valid_utf8(ascii)) << length;
        for (std::size_t at = 0; at <= length; ++at)
            for (const auto& [sequence, valid] : sequences) {
                const std::string text = ascii.substr(0, at) + sequence + ascii.substr(at);
                EXPECT_EQ(is_valid_utf8(text), valid) << length << " " << at << " " << sequence;
            }
    }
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

// Fed in pieces cut anywhere (a sequence split once or into single bytes), the stream check
// agrees with the check of the whole text.
TEST(Utf8, StreamCheckAgreesWithTheWholeCheckWhereverTheTextIsCut) {
    const std::string texts[] = {
        "plain ascii text", "a\xc3\xa9" "b\xe2\x82\xac c\xf0\x9f\x98\x80" "d", "\xf0\x9f\x98\x80\xf0\x9f\x98\x80",
        "ends open \xe2\x82", "lone \xbf continuation", "surrogate \xed\xa0\x80", "overlong \xc0\xaf",
        "beyond \xf4\x90\x80\x80", "lead then ascii \xe2" "a\x82", "\xff", "",
    };
    for (const std::string& text : texts) {
        const bool whole = is_valid_utf8(text);
        for (std::size_t first = 0; first <= text.size(); ++first) {
            for (std::size_t second = first; second <= text.size(); ++second) {
                Utf8StreamCheck check;
                check.feed(std::string_view(text).substr(0, first));
                check.feed(std::string_view(text).substr(first, second - first));
                check.feed(std::string_view(text).substr(second));
                EXPECT_EQ(check.finish(), whole) << text << " cut at " << first << ", " << second;
            }
        }
        Utf8StreamCheck bytewise;
        for (const char c : text)
            bytewise.feed(std::string_view(&c, 1));
        EXPECT_EQ(bytewise.finish(), whole) << text;
    }
}

} // namespace
} // namespace platform::text
