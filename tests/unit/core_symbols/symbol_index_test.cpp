/*
 * Feeds short source texts to the symbol indexer and compares the names, or the complete error
 * message, with a table. Two smaller tests look at the separate parts of a parse error and at how
 * a file extension selects the format.
 */
#include "core/symbols/symbol_index.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace bundra::symbols {
namespace {

using Names = std::vector<std::string>;

// One row of the table. The alternative held by the variant decides what is expected: a list means
// success, even when it is empty, and a string means failure with exactly that message.
struct IndexCase {
    std::string text;
    SourceFormat format;
    // The names, or the error message.
    std::variant<Names, std::string> expected;
};

// Short forms that keep the table rows readable.
constexpr auto SysML = SourceFormat::SysML;
constexpr auto KerML = SourceFormat::KerML;

// Success gives names in source order with repeats kept, so two packages called P yield P twice.
// One error anywhere replaces the whole result: the row with a valid package P followed by a bad
// statement expects only the message, not P.
TEST(IndexSymbols, ListsTopLevelNamesOrFailsWithPosition) {
    const std::vector<IndexCase> cases = {
        // top-level declarations only
        {"standard library package ISQ { part x : A; package Inner; }", SysML, Names{"ISQ"}},
        {"package P { package Q; }", SysML, Names{"P"}},
        {"package 'My Lib';", SysML, Names{"My Lib"}},
        {"package '';", SysML, Names{""}},
        {"part def <V> Vehicle :> Base;", SysML, Names{"V", "Vehicle"}},
        {"alias A for B::C;", SysML, Names{"A"}},
        {"private import X::*;", SysML, Names{}},
        {"part x : A, B [1] = 5;", SysML, Names{"x"}},
        {"attribute x = a.b.c;", SysML, Names{"x"}},
        {"package P; package P;", SysML, Names{"P", "P"}},
        {"#Tag part x; #A::B part y;", SysML, Names{"x", "y"}},
        {"part x ( ] ( ) ) [ ( ] : A;", SysML, Names{"x"}},
        {"connect [1] a to [2] b.c;", SysML, Names{}},
        {"// a\n/* b */\n  ", SysML, Names{}},
        {"", SysML, Names{}},
        // a comment inside a declaration does not end it
        {"part def /* the car */ Vehicle :> /* base */ Base, // more\n Other;", SysML, Names{"Vehicle"}},
        {"part x : /* c */ A;", SysML, Names{"x"}},
        {"package P // note\n{ part y; }", SysML, Names{"P"}},
        // KerML knows only the visibility and library words: other declarations are read as names
        {"standard library package L; private package <p> P;", KerML, Names{"L", "p", "P"}},
        {"classifier C;", KerML, "error at line 1, byte 12:\n`classifier C`: unknown name `C`"},
        {"package P; private import X::*;", KerML,
         "error at line 1, byte 30:\n`private import X::*`: invalid token of type OtherSymbol, expected a name component: `*`"},
        {"part x;", KerML, "error at line 1, byte 6:\n`part x`: unknown name `x`"},
        // brace balance
        {"package P; }", SysML,
         "missing body delimiter:\nbrace `{}` nesting depth is -1! (should be 0) at the end of file"},
        {"package P {", SysML,
         "missing body delimiter:\nbrace `{}` nesting depth is 1! (should be 0) at the end of file"},
        // lexer errors, placed by 1-based line and byte
        {"a;\nb;\nxyz \"s", SysML, "syntax error at line 3, byte 5:\nunterminated `\"`"},
        {"package P;\n/* x", SysML, "syntax error at line 2, byte 1:\nunterminated `/*`"},
        {"package P;\n\xFF", SysML, "syntax error at line 2, byte 1:\nunknown parsing error"},
        {"package P; a +", SysML, "syntax error at line 1, byte 14:\nexpected a block of symbols, found none"},
        // reading errors
        {"part a.b;", SysML, "error at line 1, byte 1:\n`part a.b`: warn: got an unexpected reference: [\"a\", \"b\"]"},
        {"part <x y>;", SysML, "error at line 1, byte 6:\n`part <x y>`: expected `>`, found ` ` (token Space)"},
        {"part < x>;", SysML,
         "error at line 1, byte 7:\n`part < x>`: invalid token of type Space, expected a name component: ` `"},
        {"part <x;", SysML, "error at line 1, byte 6:\n`part <x`: unclosed short-name `<`"},
        {"part <a> <b> x;", SysML, "error at line 1, byte 10:\n`part <a> <b> x`: unknown name `b`"},
        {"package P; part x : T,;", SysML, "error at line 1, byte 11:\n`part x : T,`: empty name"},
        {"package P;\n/* é */ part x y;", SysML, "error at line 2, byte 17:\n`part x y`: unknown name `y`"},
        {"\u3000part x y;", SysML, "error at line 1, byte 11:\n`part x y`: unknown name `y`"},
        {"classifier C;", SysML, "error at line 1, byte 12:\n`classifier C`: unknown name `C`"},
        {"part x, y;", SysML, "error at line 1, byte 7:\n`part x, y`: unexpected comma (`,`)"},
        {"part \"s\";", SysML, "error at line 1, byte 6:\n`part \"s\"`: unexpected string"},
        {"part );", SysML, "error at line 1, byte 6:\n`part )`: unexpected `)`"},
        {"part ];", SysML, "error at line 1, byte 6:\n`part ]`: unexpected `]`"},
        {"part ::x;", SysML, "error at line 1, byte 6:\n`part ::x`: unexpected `::`"},
        {"part >;", SysML, "error at line 1, byte 6:\n`part >`: unexpected `>`"},
        {"part .;", SysML, "error at line 1, byte 6:\n`part .`: unexpected period (`.`)"},
        {"part x @ y;", SysML, "error at line 1, byte 8:\n`part x @ y`: unexpected unknown symbol `@`"},
        {" part x (a;", SysML, "error at line 1, byte 1:\n`part x (a`: unmatched OpenParen"},
        {"part x [1;", SysML, "error at line 1, byte 1:\n`part x [1`: unmatched OpenSquare"},
        {"part x : A:: B;", SysML,
         "error at line 1, byte 13:\n`part x : A:: B`: invalid token of type Space, expected a name component: ` `"},
        {"#;", SysML, "error at line 1, byte 1:\n`#`: empty name"},
    };
    for (const auto& c : cases) {
        const auto result = index_symbols(c.text, c.format);
        // get_if gives null when the row holds a message, which selects the failure branch.
        if (const auto* names = std::get_if<Names>(&c.expected)) {
            // Fatal because the next line dereferences the result. A row with the wrong outcome
            // therefore ends the test, while a mere difference in names or text lets the later
            // rows run.
            ASSERT_TRUE(result.has_value()) << c.text << "\n" << result.error().message();
            EXPECT_EQ(*result, *names) << c.text;
        } else {
            ASSERT_FALSE(result.has_value()) << c.text;
            // The whole text is compared, so the position, the quoted statement and the wording
            // are all fixed by the table.
            EXPECT_EQ(result.error().message(), std::get<std::string>(c.expected)) << c.text;
        }
    }
}

// Callers can read kind, statement, text and position one by one, without taking the formatted
// message apart.
TEST(IndexSymbols, ParseErrorKeepsItsParts) {
    const auto result = index_sysml_symbols("package P;\n  part x y;");
    ASSERT_FALSE(result.has_value());
    // Refers into the result, which has to outlive it.
    const SymbolParseError& error = result.error();
    EXPECT_EQ(error.kind(), SymbolParseError::Kind::Parse);
    // The line break and indent before the statement and the `;` after it are left out.
    EXPECT_EQ(error.statement(), "part x y");
    EXPECT_EQ(error.text(), "unknown name `y`");
    // Line and byte both start at 1. After two spaces, `part` fills bytes 3 to 6, `x` is byte 8
    // and `y` is byte 10.
    EXPECT_EQ(error.position(), (TextPosition{2, 10}));
}

TEST(SourceFormat, FromExtensionIgnoresAsciiCase) {
    EXPECT_EQ(source_format_from_extension("sysml"), SourceFormat::SysML);
    EXPECT_EQ(source_format_from_extension("SySmL"), SourceFormat::SysML);
    EXPECT_EQ(source_format_from_extension("KERML"), SourceFormat::KerML);
    // The last entry begins with U+017F, the long s, which full Unicode case folding would turn
    // into a plain s. It has to be refused, as do an extension that is one letter too long or too
    // short and the empty one.
    for (const char* other : {"sysmlx", "sysm", "", "txt", "ſysml"}) {
        EXPECT_EQ(source_format_from_extension(other), std::nullopt) << other;
    }
}

} // namespace
} // namespace bundra::symbols
