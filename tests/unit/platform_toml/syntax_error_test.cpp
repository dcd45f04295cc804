/*
 * Pins down which texts the parser refuses, with what description and at which position, and a few
 * unusual ones it must accept. The refused texts are rows of one table, and a single loop parses
 * each row and compares the description and the first line of the message. Many rows differ from
 * an accepted text by one detail, so a change to the rules for keys, headers or tables should be
 * checked against both tests.
 */
#include "platform/toml/document.hpp"

#include <gtest/gtest.h>

namespace platform::toml {
namespace {

struct SyntaxCase {
    std::string text;
    // May hold a second line, which tells what was expected or gives the cause.
    std::string description;
    std::string position; // "line L, column C"
};

TEST(TomlSyntaxError, NamesTheFaultAndWhereItIs) {
    // Some rows rest on a limit. 9223372036854775808 is one more than a signed 64-bit integer
    // holds. 1979 is no leap year, so it has no February 29. Of the 200 open brackets 128 are
    // taken: they fill columns 5 to 132, and the next one, in column 133, is refused. A value that
    // fits no other form is reported as a bad string, as with `tru`. After a comma an inline table
    // needs another key, so `{x = 1,}` fails at its brace.
    const SyntaxCase cases[] = {
        {"= 1", "invalid key", "line 1, column 1"},
        {"a 1", "expected `.`, `=`", "line 1, column 3"},
        {"a.= 1", "invalid key", "line 1, column 3"},
        {"a = ", "invalid string\nexpected `\"`, `'`", "line 1, column 5"},
        {"a = tru", "invalid string\nexpected `\"`, `'`", "line 1, column 5"},
        {"a = 1 b", "expected newline, `#`", "line 1, column 7"},
        {"a = 1\r", "expected newline, `#`", "line 1, column 6"},
        {"a = \"open", "invalid basic string\nexpected `\"`", "line 1, column 10"},
        {"a = 'open\n'", "invalid literal string\nexpected `'`", "line 1, column 10"},
        {"a = \"\"\"never closed\n", "invalid multiline basic string\nexpected `\"\"\"`", "line 2, column 1"},
        {"a = \"\\q\"", "invalid escape sequence\nexpected `b`, `f`, `n`, `r`, `t`, `u`, `U`, `\\`, `\"`",
         "line 1, column 7"},
        {"a = \"\\uD800\"", "invalid unicode 4-digit hex code", "line 1, column 6"},
        {"a = \"\\u00G0\"", "invalid unicode 4-digit hex code", "line 1, column 10"},
        {"a = \"bell \x07\"", "invalid basic string", "line 1, column 11"},
        {"a = 1 # bell \x07", "invalid comment", "line 1, column 14"},
        {"a = 01", "invalid integer", "line 1, column 5"},
        {"a = 1__0", "invalid integer", "line 1, column 6"},
        {"a = 0x", "invalid integer", "line 1, column 7"},
        {"a = 9223372036854775808", "invalid integer\nnumber too large to fit in target type", "line 1, column 5"},
        {"a = 1.", "invalid floating-point number", "line 1, column 7"},
        {"a = 1e", "invalid floating-point number", "line 1, column 7"},
        {"a = 1979-13-01", "invalid date-time\nvalue is out of range", "line 1, column 5"},
        {"a = 1979-02-29", "invalid date-time\nvalue is out of range", "line 1, column 5"},
        {"a = 1979-05-27T25:00:00", "invalid date-time\nvalue is out of range", "line 1, column 16"},
        {"a = 1979-05-27T07:32", "invalid date-time", "line 1, column 21"},
        {"a = [1, 2", "invalid array\nexpected `]`", "line 1, column 10"},
        {"a = [1 2]", "invalid array\nexpected `]`", "line 1, column 8"},
        {"a = {x = 1,}", "invalid key", "line 1, column 12"},
        {"a = {x = 1\n}", "invalid inline table\nexpected `}`", "line 1, column 11"},
        {"a = {x = 1, x = 2}", "duplicate key `x`", "line 1, column 13"},
        {"a = 1\na = 2", "duplicate key `a` in document root", "line 2, column 1"},
        {"[t]\nx = 1\n\"x\" = 2", "duplicate key `x` in table `t`", "line 3, column 1"},
        {"[a]\n[a]", "invalid table header\nduplicate key `a` in document root", "line 2, column 2"},
        {"[a.b]\n[a.b]", "invalid table header\nduplicate key `b` in table `a`", "line 2, column 4"},
        {"[a]\n[[a]]", "invalid table header\nduplicate key `a` in document root", "line 2, column 3"},
        {"a = [1]\n[[a]]", "invalid table header\nduplicate key `a` in document root", "line 2, column 3"},
        {"[[a]]\n[a]", "invalid table header\nduplicate key `a` in document root", "line 2, column 2"},
        {"a = 1\na.b = 2", "dotted key `a` attempted to extend non-table type (integer)", "line 2, column 1"},
        {"a = {x = 1}\n[a.b]", "invalid table header\ndotted key `a` attempted to extend non-table type (inline table)",
         "line 2, column 2"},
        {"a = {x = 1}\na.y = 2", "duplicate key `a`", "line 2, column 1"},
        {"[a]\nb.c = 1\n[a.b]", "invalid table header\nduplicate key `b` in table `a`", "line 3, column 4"},
        {"[a.b.c]\n[a]\nb.d = 1", "duplicate key `b`", "line 3, column 1"},
        {"[a", "invalid table header\nexpected `.`, `]`", "line 1, column 3"},
        {"[[a]", "invalid table header\nexpected `.`, `]]`", "line 1, column 4"},
        {"[a] x", "expected newline, `#`", "line 1, column 5"},
        {"a = " + std::string(200, '['), "recursion limit exceeded", "line 1, column 133"},
        {"a = \"\xC3\"", "invalid UTF-8", "line 1, column 6"},
    };
    for (const auto& [text, description, position] : cases) {
        const auto document = Document::parse(text);
        // Ends the test at the first text that parses, because there is no error to look at below.
        ASSERT_FALSE(document) << text;
        EXPECT_EQ(document.error().description(), description) << text;
        const std::string message = document.error().message();
        // Only the first line of the message is compared here; the source line and carets follow
        // after it.
        EXPECT_EQ(message.substr(0, message.find('\n')), "TOML parse error at " + position) << text;
    }
}

TEST(TomlSyntaxError, AcceptsWhatTomlAllows) {
    // Compare with the refused rows above: after `b.c = 1` in [a], the header [a.b] is a
    // duplicate, but [a.b.d] only adds a table below it. The check is that each text parses, not
    // what it gives.
    const std::string documents[] = {
        "[a.b]\n[a]\nx = 1",            // a table made implicitly may be defined later
        "[a]\nb.c = 1\n[a.b.d]",        // sub-tables of a table made by dotted keys
        "[[a]]\n[a.b]\n[[a]]\n[a.b]",   // each entry has its own sub-tables
        "a.b = 1\na.c = 2",             // dotted keys extend their own tables
        "[ a . \"b c\" ]\n[[ d ]]",     // blanks around keys in headers
        "a = [[1], [\"x\"], {y = []}]", // arrays of mixed types
        "a = 1979-05-27 # a date, then a comment",
        "a = \"\"\"\"\"\"", // an empty multi-line string
    };
    for (const std::string& text : documents)
        EXPECT_TRUE(Document::parse(text)) << text;
}

} // namespace
} // namespace platform::toml
