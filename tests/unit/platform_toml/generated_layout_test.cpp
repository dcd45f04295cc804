#include "platform/toml/generated_layout.hpp"

#include <gtest/gtest.h>

#include <string>

namespace platform::toml {
namespace {

std::optional<std::string_view> plain_string_of(const std::string& quoted) {
    GeneratedLayout in(quoted);
    return in.plain_string();
}

// Strings are scanned eight bytes at a time: a byte that makes a string not plain is found at
// every place and every length, beside bytes past ASCII or not.
TEST(GeneratedLayout, PlainTextsDeclineEveryEscapeOrControlWherever) {
    const std::string faults[] = {"\\", "\x01", "\x1F", "\t", "\x7F", "\n"};
    const std::string neighbours[] = {"a", "\xC3\xA9", "\xE2\x82\xAC"};
    for (std::size_t length = 0; length <= 20; ++length)
        for (const std::string& neighbour : neighbours) {
            std::string text;
            while (text.size() < length)
                text += neighbour;
            SCOPED_TRACE(text);
            EXPECT_EQ(plain_string_of("\"" + text + "\""), text);
            EXPECT_TRUE(is_plain_string_text(text));
            for (std::size_t at = 0; at <= text.size(); ++at) {
                for (const std::string& fault : faults) {
                    const std::string changed = text.substr(0, at) + fault + text.substr(at);
                    EXPECT_EQ(plain_string_of("\"" + changed + "\""), std::nullopt) << at;
                    EXPECT_FALSE(is_plain_string_text(changed)) << at;
                }
                EXPECT_FALSE(is_plain_string_text(text.substr(0, at) + "\"" + text.substr(at))) << at;
            }
        }
}

// Strings are scanned sixteen bytes at a time, with more text after them: the closing quote, and
// any byte before it that is not plain ASCII, are found in every place of a block. Such a byte
// refuses the string, or (past ASCII and valid) sends it to the closer look, which takes it.
TEST(GeneratedLayout, StringsEndAtTheirFirstQuoteWhateverComesBefore) {
    const std::string after = "\",\n    \"next text long enough to fill whole blocks\",\n]\n";
    const std::pair<std::string, bool> inserts[] = {{"\n", false},   {"\\", false},      {"\x01", false},
                                                    {"\x7F", false}, {"\xFF", false},     {"\xC3\xA9", true},
                                                    {"~", true},     {"\xE2\x82\xAC", true}};
    for (std::size_t length = 0; length <= 40; ++length) {
        const std::string text(length, 'a');
        SCOPED_TRACE(length);
        EXPECT_EQ(plain_string_of("\"" + text + after), text);
        for (std::size_t at = 0; at <= length; ++at)
            for (const auto& [insert, plain] : inserts) {
                const std::string changed = text.substr(0, at) + insert + text.substr(at);
                EXPECT_EQ(plain_string_of("\"" + changed + after), plain ? std::optional<std::string_view>(changed)
                                                                         : std::nullopt)
                    << at << " " << insert;
            }
    }
}

TEST(GeneratedLayout, PlainStringTakesTextsAsTheyStand) {
    const std::string plain[] = {"", "pkg:bundra/acme/lib", " !#$%&'()*+,-./09:;<=>?@AZ[]^_`az{|}~",
                                 "\xF0\x9F\x98\x80 \xC3\x9C" "ber \xE2\x82\xAC"};
    for (const std::string& text : plain)
        EXPECT_EQ(plain_string_of("\"" + text + "\""), text) << text;
    const std::string malformed[] = {"\xC3", "abcdefgh\xFF", "abcdefg\xE2\x82"};
    for (const std::string& text : malformed)
        EXPECT_EQ(plain_string_of("\"" + text + "\""), std::nullopt) << text;
}

// Texts are copied out with loads of their two ends, or whole past sixteen bytes: every length,
// into a fresh string or over a longer one.
TEST(GeneratedLayout, StringLinesCopyTextsOfEveryLength) {
    std::string text;
    for (std::size_t length = 0; length <= 40; ++length) {
        for (const std::string& before : {std::string(), std::string(50, '-')}) {
            const std::string line = "key = \"" + text + "\"\n";
            GeneratedLayout in(line);
            std::string out = before;
            ASSERT_TRUE(in.string_line("key = \"", out)) << length;
            EXPECT_EQ(out, text);
            EXPECT_TRUE(in.at_end());
        }
        text += static_cast<char>('a' + length % 26);
    }
}

// An integer is taken in the one spelling the writers give it, up to eighteen digits, wherever
// the text ends; the place after it is where the next step begins.
TEST(GeneratedLayout, PlainIntegersTakeOnlyTheWrittenSpelling) {
    const struct {
        const char* text;
        std::optional<std::uint64_t> value;
        std::size_t after;
    } cases[] = {
        {"0", 0, 1},
        {"7, ", 7, 1},
        {"2527, kpar", 2527, 4},
        {"999999999999999999", 999'999'999'999'999'999, 18},
        {"999999999999999999 ", 999'999'999'999'999'999, 18},
        {"1000000000000000000", std::nullopt, 0},
        {"18446744073709551616", std::nullopt, 0},
        {"0000000000000000000000001", std::nullopt, 0},
        {"007", std::nullopt, 0},
        {"00", std::nullopt, 0},
        {"", std::nullopt, 0},
        {"-1", std::nullopt, 0},
        {"+1", std::nullopt, 0},
        {"x1", std::nullopt, 0},
        {"1_000", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        GeneratedLayout in(c.text);
        EXPECT_EQ(in.plain_integer(), c.value);
        EXPECT_EQ(in.position(), c.after);
    }
}

// Room for sections is judged by the first few: sections of one size all fit without an eighth
// more to spare; smaller ones later never get more room than the least section allows.
TEST(GeneratedLayout, LikelySectionsAreJudgedByTheFirstOnes) {
    for (const std::size_t sections : {8, 9, 100, 501, 10000}) {
        const std::size_t likely = likely_sections(8, 100, 100 + 8 * 600, 100 + sections * 600, 40);
        EXPECT_GE(likely, sections);
        EXPECT_LE(likely, sections + sections / 8 + 2);
    }
    EXPECT_EQ(likely_sections(8, 0, 8 * 600, 8 * 600 + 4000, 40), 8 + 4000 / 600 * 9 / 8 + 1);
    EXPECT_EQ(likely_sections(8, 0, 8 * 20, 8 * 20 + 4000, 40), 8 + 4000 / 40 + 1);
    EXPECT_EQ(likely_sections(8, 50, 50, 50, 40), 9); // nothing read, nothing left
}

} // namespace
} // namespace platform::toml
