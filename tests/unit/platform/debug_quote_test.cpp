#include "platform/text/debug_quote.hpp"

#include <gtest/gtest.h>

namespace platform::text {
namespace {

TEST(DebugQuote, Escapes) {
    const std::pair<std::string, std::string> cases[] = {
        {"x", R"("x")"},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"\t\r\n", R"("\t\r\n")"},
        {std::string("\0", 1), R"("\0")"},
        {"\x01", R"("\u{1}")"},
        {"\x7f", R"("\u{7f}")"},
        {"caf\xc3\xa9 it's", "\"caf\xc3\xa9 it's\""},
        {"\xc2\xa0", R"("\u{a0}")"},
        {"\xcc\x81x", R"("\u{301}x")"},
        // Combining marks are escaped wherever they stand, not only where they would attach to
        // the opening quote.
        {"x\xcc\x81", R"("x\u{301}")"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(debug_quote(text), expected);
}

TEST(DebugQuote, CombiningMarksUnchanged) {
    // Marks stay on their letter (or stand first); what does not print is still escaped.
    const std::pair<std::string, std::string> cases[] = {
        {"x\xcc\x81", "\"x\xcc\x81\""},
        {"\xcc\x81x", "\"\xcc\x81x\""},
        {"a\xe2\x80\x8b\x7f", R"("a\u{200b}\u{7f}")"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(debug_quote(text, CombiningMarks::Unchanged), expected);
    EXPECT_EQ(debug_option(std::string("e\xcc\x81"), CombiningMarks::Unchanged), "Some(\"e\xcc\x81\")");
}

TEST(DebugQuote, OptionAndList) {
    EXPECT_EQ(debug_option(std::string("x")), R"(Some("x"))");
    EXPECT_EQ(debug_option(std::nullopt), "None");
    EXPECT_EQ(debug_list({"a", "b"}), R"(["a", "b"])");
    EXPECT_EQ(debug_list({}), "[]");
}

} // namespace
} // namespace platform::text
