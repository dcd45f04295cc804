#include "platform/text/control_escape.hpp"

#include <gtest/gtest.h>

namespace platform::text {
namespace {

struct Case {
    std::string text;
    std::string shown;
    bool has_control;
};

TEST(ControlEscape, EscapesOnlyControls) {
    const Case cases[] = {
        {"src/a.sysml", "src/a.sysml", false},
        {"x.sysml\n/etc/passwd", R"(x.sysml\n/etc/passwd)", true},
        {"\t\r", R"(\t\r)", true},
        {std::string("a\0b", 3), R"(a\0b)", true},
        // An OSC sequence that would retitle the terminal.
        {"\x1b]0;owned\x07", R"(\u{1b}]0;owned\u{7})", true},
        {"\x7f", R"(\u{7f})", true},
        // C1 controls (here U+009B, the single-character CSI).
        {"a\xc2\x9b"
         "2J",
         R"(a\u{9b}2J)", true},
        // Printable non-ASCII text, quotes and backslashes stay as they are.
        {"caf\xc3\xa9 \"q\" \\", "caf\xc3\xa9 \"q\" \\", false},
        // Invalid UTF-8 is shown lossily.
        {"a\xff", "a\xef\xbf\xbd", false},
    };
    for (const auto& [text, shown, has_control] : cases) {
        EXPECT_EQ(escape_control_characters(text), shown) << text;
        EXPECT_EQ(has_control_character(text), has_control) << text;
    }
}

// A multi-line message keeps its layout; everything else that a terminal acts on is escaped.
TEST(ControlEscape, MessagesKeepLineFeedsAndTabs) {
    using namespace std::string_literals;
    EXPECT_EQ(escape_control_characters("path `a\0b`\n\tcaused by: \x1b]0;t\x07\r"s, ControlEscapes::ExceptLayout),
              "path `a\\0b`\n\tcaused by: \\u{1b}]0;t\\u{7}\\r");
}

} // namespace
} // namespace platform::text
