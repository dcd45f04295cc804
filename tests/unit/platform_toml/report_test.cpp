/*
 * Checks the full text of error reports, character by character: the position line, the quoted
 * source line in its gutter, the carets under the fault and the message. Reports come from two
 * sources, a text that does not parse and a parsed value that is read as the wrong type. The last
 * test covers errors that have no place in the text and are told by key path or field name
 * instead.
 */
#include "platform/toml/document.hpp"
#include "platform/toml/toml_decode.hpp"
#include "platform/toml/toml_record.hpp"

#include <gtest/gtest.h>

namespace platform::toml {
namespace {

// The report for a value read as a string.
std::string string_fault(const std::string& text, const std::string& key) {
    // A text that fails to parse yields its syntax report, so a broken fixture shows up as a
    // mismatch in the comparison.
    const auto document = Document::parse(text);
    if (!document) return document.error().message();
    // The key must exist and its value must not be a string, since error() has a meaning only when
    // the read fails.
    return read_string(*document->root().get(key)).error().message();
}

// Only for texts that must fail to parse: the error is taken without looking at the result first.
std::string syntax_fault(const std::string& text) { return Document::parse(text).error().message(); }

TEST(TomlReport, ShowsLineGutterAndCarets) {
    // Six characters come before the `5`, which puts it in column 7, and its one byte gets one
    // caret.
    EXPECT_EQ(string_fault("std = 5", "std"), "TOML parse error at line 1, column 7\n"
                                              "  |\n"
                                              "1 | std = 5\n"
                                              "  |       ^\n"
                                              "invalid type: integer `5`, expected a string\n");
}

TEST(TomlReport, CountsColumnsInCharactersAndCaretsInBytes) {
    // The quoted key is 5 characters but 7 bytes. With ` = ` after it, 8 characters precede
    // `true`, so the column is 9, where counting bytes would give 11.
    EXPECT_EQ(string_fault("\"\xC3\xA9t\xC3\xA9\" = true # caf\xC3\xA9\n", "\xC3\xA9t\xC3\xA9"),
              "TOML parse error at line 1, column 9\n"
              "  |\n"
              "1 | \"\xC3\xA9t\xC3\xA9\" = true # caf\xC3\xA9\n"
              "  |         ^^^^\n"
              "invalid type: boolean `true`, expected a string\n");
    EXPECT_EQ(syntax_fault("a = \"\xC3\xA9\" b"), "TOML parse error at line 1, column 9\n"
                                                  "  |\n"
                                                  "1 | a = \"\xC3\xA9\" b\n"
                                                  "  |         ^\n"
                                                  "expected newline, `#`\n");
    // The value `["é"]` is 5 characters but 6 bytes, and gets six carets.
    EXPECT_EQ(string_fault("a = [\"\xC3\xA9\"]\n", "a"), "TOML parse error at line 1, column 5\n"
                                                                 "  |\n"
                                                                 "1 | a = [\"\xC3\xA9\"]\n"
                                                                 "  |     ^^^^^^\n"
                                                                 "invalid type: sequence, expected a string\n");
}

TEST(TomlReport, CutsASpanAtTheEndOfItsFirstLine) {
    // The array runs over three lines, so only its `[` on the first line is underlined.
    EXPECT_EQ(string_fault("a = [\n  1,\n]\n", "a"), "TOML parse error at line 1, column 5\n"
                                                     "  |\n"
                                                     "1 | a = [\n"
                                                     "  |     ^\n"
                                                     "invalid type: sequence, expected a string\n");
    // The carriage return is left out of the quoted line, and the carets cover just the 9 bytes of
    // the table.
    EXPECT_EQ(string_fault("a = { x = 1 }\r\n", "a"), "TOML parse error at line 1, column 5\n"
                                                      "  |\n"
                                                      "1 | a = { x = 1 }\n"
                                                      "  |     ^^^^^^^^^\n"
                                                      "invalid type: map, expected a string\n");
}

TEST(TomlReport, WidensTheGutterWithTheLineNumber) {
    EXPECT_EQ(syntax_fault(std::string(9, '\n') + "x = 1\nx = 2\n"), "TOML parse error at line 11, column 1\n"
                                                                     "   |\n"
                                                                     "11 | x = 2\n"
                                                                     "   | ^\n"
                                                                     "duplicate key `x` in document root\n");
}

TEST(TomlReport, PointsPastTheTextAtItsEnd) {
    // The text has 7 characters, so the missing `]` is reported in column 8, one past the last.
    EXPECT_EQ(syntax_fault("a = [1,"), "TOML parse error at line 1, column 8\n"
                                       "  |\n"
                                       "1 | a = [1,\n"
                                       "  |        ^\n"
                                       "invalid array\nexpected `]`\n");
}

TEST(TomlReport, WithoutAPositionNamesTheKeys) {
    const auto document = Document::parse("lsp.edit.x = 1\n");
    std::string edit;
    // Reads `edit` as a string, though the dotted key makes it a table. The outer read_record
    // calls this reader for `lsp`, and the report joins both keys into `lsp.edit`.
    const auto lsp = [&](Item value) {
        return read_record(value, "struct LspConfig", {{"edit", Presence::Optional, into(edit, read_string)}});
    };
    auto result = read_record(document->root(), "struct QuarveConfig", {{"lsp", Presence::Optional, lsp}});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "invalid type: map, expected a string\nin `lsp.edit`\n");

    // The field is missing from the root, which has no key of its own, so no `in` line follows.
    auto missing = read_record(document->root(), "struct EnvManifest", {{"version", Presence::Required, lsp}});
    EXPECT_EQ(missing.error().message(), "missing field `version`\n");
}

} // namespace
} // namespace platform::toml
