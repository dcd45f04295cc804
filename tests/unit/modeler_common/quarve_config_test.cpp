/*
 * Writes short TOML texts to quarve.toml in a test directory, reads them through read_config_file
 * and compares the parsed config or the exact error text. The fixture's read does the writing and
 * reading; read_ok and read_error each unwrap one side of its result and report a failure if the
 * other side came back. A read has three outcomes: an error, a config, or an empty optional for a
 * file that does not exist. Each call writes the same file again, so a test can run a table of
 * texts one after another.
 */
#include "modeler/common/quarve_config.hpp"

#include "config_test_support.hpp"

#include <gtest/gtest.h>

namespace quarve::common {
namespace {

using platform::toml::Array;
using platform::toml::Table;
using platform::toml::Value;
using Strings = std::vector<std::string>;

class ReadConfigFileTest : public testing::ConfigTreeTest {
protected:
    std::expected<std::optional<QuarveConfig>, ConfigError> read(const std::string& content) {
        write("quarve.toml", content);
        return read_config_file(path("quarve.toml"));
    }
    // A failed expectation does not stop the test, so the default config returned at the end keeps
    // a failed read from being dereferenced. It also equals what the empty text should give, so
    // the two expectations are what catch a failure there.
    QuarveConfig read_ok(const std::string& content) {
        auto config = read(content);
        EXPECT_TRUE(config.has_value()) << content << "\n" << (config ? "" : config.error().message());
        EXPECT_TRUE(config && config->has_value()) << content;
        return config && *config ? **config : QuarveConfig{};
    }
    // Gives an empty string when the text was read without a fault, which also fails the caller's
    // comparison.
    std::string read_error(const std::string& content) {
        auto config = read(content);
        EXPECT_FALSE(config.has_value()) << content;
        return config ? "" : config.error().message();
    }
};

TEST_F(ReadConfigFileTest, TheDocumentedTypeFaultReport) {
    // The value starts at column 7 because `std = ` takes columns 1 to 6; the caret stands under
    // the 5.
    EXPECT_EQ(read_error("std = 5"), "failed to parse " + path("quarve.toml") +
                                         ": TOML parse error at line 1, column 7\n  |\n1 | std = 5\n  |       ^\n"
                                         "invalid type: integer `5`, expected a string\n");
}

TEST_F(ReadConfigFileTest, ValidFilesAndWhatTheyHold) {
    // Shared by five spellings: a dotted key, a header, an inline table and two arrays. In an
    // array the first element fills `edit` and a second one is ignored.
    const QuarveConfig lsp_x{.lsp = LspConfig{"x"}};
    // Unknown keys are skipped, and names must match exactly: `Include` and `bundra_dir` set
    // nothing, while `bundra-dir` does. An [lsp] table holding no known key still yields an
    // LspConfig. Duplicates and spaces inside values are kept, and a leading byte order mark is
    // dropped.
    const struct {
        const char* text;
        QuarveConfig expected;
    } cases[] = {
        {"", {}},
        {"# only a comment\n\n", {}},
        {"include = []", {.include = Strings{}}},
        {"include = ['a', 'a']\nexclude = [\"b\"]", {.include = Strings{"a", "a"}, .exclude = Strings{"b"}}},
        {"foo = 1\nInclude = ['a']\nbundra_dir = 'x'\n[lsp]\ncolor = 3\n[other]\nx = [1, 'a']", {.lsp = LspConfig{}}},
        {"bundra-dir = 'b'\nstd = '  lib  '", {.std = "  lib  ", .bundra_dir = "b"}},
        {"lsp.edit = 'x'", lsp_x},
        {"[lsp]\nedit = 'x'", lsp_x},
        {"lsp = { edit = 'x' }", lsp_x},
        {"lsp = ['x']", lsp_x},
        {"lsp = ['x', 'y']", lsp_x},
        {"\xEF\xBB\xBFstd = 's'", {.std = "s"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read_ok(c.text), c.expected) << c.text;
}

TEST_F(ReadConfigFileTest, VizIsKeptWhole) {
    const auto config = read_ok("[viz]\nname = 'v'\nmixed = [1, 'two', 3.5, true, { k = 1 }]\n[viz.deep.er]\nx = 1");
    // The expected value is built from the inside out, each table filled before it goes into its
    // parent. The header [viz.deep.er] alone makes both `deep` and `er`.
    Table inner;
    inner.insert_or_assign("k", 1);
    Table er;
    er.insert_or_assign("x", 1);
    Table deep;
    deep.insert_or_assign("er", er);
    Table viz;
    viz.insert_or_assign("name", "v");
    viz.insert_or_assign("mixed", Array{1, "two", 3.5, true, inner});
    viz.insert_or_assign("deep", deep);
    EXPECT_EQ(config.viz, viz);
}

TEST_F(ReadConfigFileTest, WrongTypesNameWhatWasGivenAndWhatWasExpected) {
    // A table is reported as a map, and so is a date. `lsp = []` fails on its length, but `lsp =
    // [1]` gets as far as the element and fails on its type.
    const struct {
        const char* text;
        const char* fault;
    } cases[] = {
        {"include = \"src\"", "invalid type: string \"src\", expected a sequence"},
        {"include = [\"a\", 1]", "invalid type: integer `1`, expected a string"},
        {"exclude = { a = 1 }", "invalid type: map, expected a sequence"},
        {"lsp = \"x\"", "invalid type: string \"x\", expected struct LspConfig"},
        {"lsp = []", "invalid length 0, expected struct LspConfig with 1 element"},
        {"lsp = [1]", "invalid type: integer `1`, expected a string"},
        {"[lsp]\nedit = false", "invalid type: boolean `false`, expected a string"},
        {"viz = [1]", "invalid type: sequence, expected a map"},
        {"std = 1.5", "invalid type: floating point `1.5`, expected a string"},
        {"bundra-dir = 1979-05-27", "invalid type: map, expected a string"},
    };
    for (const auto& c : cases) {
        const std::string message = read_error(c.text);
        // Only the start and the last line are compared, since the position and the quoted source
        // between them differ from row to row.
        EXPECT_TRUE(message.starts_with("failed to parse " + path("quarve.toml") + ": TOML parse error at line "))
            << message;
        EXPECT_TRUE(message.ends_with(std::string("\n") + c.fault + "\n")) << message;
    }
}

TEST_F(ReadConfigFileTest, AFaultWithoutPositionNamesItsKeys) {
    // A table made by a header below it has no text of its own to point at.
    EXPECT_EQ(read_error("[exclude.x]\ny = 1"),
              "failed to parse " + path("quarve.toml") + ": invalid type: map, expected a sequence\nin `exclude`\n");
}

TEST_F(ReadConfigFileTest, SyntaxFaultsAreParseFailures) {
    // A repeated key, a repeated table header and an unclosed array; the parser's own wording is
    // left unchecked.
    for (const char* text : {"std = 'a'\nstd = 'b'", "[lsp]\n[lsp]", "include = ["}) {
        const std::string message = read_error(text);
        EXPECT_TRUE(message.starts_with("failed to parse " + path("quarve.toml") + ": TOML parse error at line "))
            << message;
    }
}

TEST_F(ReadConfigFileTest, ReadFailuresAndTheMissingFile) {
    // The byte 0xFF cannot occur in UTF-8, so this fails while reading, before any TOML is parsed.
    EXPECT_EQ(read_error("std = '\xFF'"),
              "failed to read " + path("quarve.toml") + ": stream did not contain valid UTF-8");

    mkdir("dir.toml");
    const auto directory = read_config_file(path("dir.toml"));
    ASSERT_FALSE(directory.has_value());
    EXPECT_EQ(directory.error().message(), "failed to read " + path("dir.toml") + ": Is a directory (os error 21)");

    // A missing file is a success holding no config, unlike the directory above, which is an
    // error.
    const auto missing = read_config_file(path("missing.toml"));
    ASSERT_TRUE(missing.has_value());
    EXPECT_FALSE(missing->has_value());
}

} // namespace
} // namespace quarve::common
