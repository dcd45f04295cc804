/*
 * Cuts short texts into tokens and compares each piece, good or bad, with a table. The helper
 * drives the lexer to its end, turns every result into a readable string and checks that the
 * pieces join up to the full input. A separate test makes sure that a finished lexer stays
 * finished.
 */
#include "core/symbols/sysml_lexer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bundra::symbols {
namespace {

// Every result as "Kind text" or "!message text", after checking that the spans follow each
// other without gap or overlap and cover the whole input.
std::vector<std::string> lex_all(std::string_view text) {
    std::vector<std::string> out;
    Lexer lexer(text);
    // The end of the previous piece, which is where the next one has to start.
    std::size_t expected_start = 0;
    // There are two layers here: the outer value is empty once the input is used up, while the
    // inner one holds a token or an error. An error does not end the loop, so the pieces after it
    // are checked too.
    while (const auto result = lexer.next_token()) {
        EXPECT_EQ(lexer.start(), expected_start) << "gap or overlap in " << text;
        // A piece of zero length would leave the lexer at the same place, and the loop would not
        // move on.
        EXPECT_GT(lexer.end(), lexer.start()) << "no progress in " << text;
        expected_start = lexer.end();
        const std::string slice(lexer.slice());
        // The first star opens the outer value and the second the token inside it. Errors get a
        // leading `!` so that they cannot be mistaken for a token kind.
        out.push_back(*result ? std::string(token_kind_name(**result)) + " " + slice
                              : "!" + result->error().message() + " " + slice);
    }
    // Catches a lexer that stops early, which the check inside the loop cannot see. For empty
    // input the loop body never runs and 0 equals 0.
    EXPECT_EQ(expected_start, text.size()) << "not covered: " << text;
    return out;
}

struct LexCase {
    std::string text;
    std::vector<std::string> results;
};

// A symbol run needs something after it: `a. ` gives a Period, but `a.` at the end of input gives
// an error, and `x::` gives one error for each colon. Names and numbers have no such need, so a
// lone `a` is a token.
TEST(Lexer, CutsTextIntoTokensAndErrors) {
    const std::vector<LexCase> cases = {
        {"", {}},
        {"package P { part x : A; }",
         {"OtherIdentifier package", "Space  ", "OtherIdentifier P", "Space  ", "BraceOpen {", "Space  ",
          "OtherIdentifier part", "Space  ", "OtherIdentifier x", "Space  ", "OtherSymbol :", "Space  ",
          "OtherIdentifier A", "Semicolon ;", "Space  ", "BraceClose }"}},
        // symbol runs
        {"a:>b", {"OtherIdentifier a", "OtherSymbol :>", "OtherIdentifier b"}},
        {"a :>> b", {"OtherIdentifier a", "Space  ", "OtherSymbol :>>", "Space  ", "OtherIdentifier b"}},
        {"x := 1", {"OtherIdentifier x", "Space  ", "OtherSymbol :=", "Space  ", "OtherIdentifier 1"}},
        {"x::y", {"OtherIdentifier x", "DoubleColon ::", "OtherIdentifier y"}},
        {"::> ", {"DoubleColon ::", "GT >", "Space  "}},
        {"<= ", {"LT <", "Equals =", "Space  "}},
        {"->x", {"OtherSymbol ->", "OtherIdentifier x"}},
        {"a+(b)", {"OtherIdentifier a", "OtherSymbol +(", "OtherIdentifier b", "CloseParen )"}},
        {"-.5 ", {"OtherSymbol -.", "OtherIdentifier 5", "Space  "}},
        {"+//x", {"OtherSymbol +", "LineComment //x"}},
        {"+/*c*/x", {"OtherSymbol +", "BlockComment /*c*/", "OtherIdentifier x"}},
        {"/=x", {"OtherSymbol /=", "OtherIdentifier x"}},
        {"/ x", {"OtherSymbol /", "Space  ", "OtherIdentifier x"}},
        {"#a{}();,[]",
         {"UserKeywordStart #", "OtherIdentifier a", "BraceOpen {", "BraceClose }", "OpenParen (", "CloseParen )",
          "Semicolon ;", "Comma ,", "OpenSquare [", "CloseSquare ]"}},
        // a symbol character with nothing after it that could end its run
        {"a.", {"OtherIdentifier a", "!expected a block of symbols, found none ."}},
        {"x<", {"OtherIdentifier x", "!expected a block of symbols, found none <"}},
        {"x::",
         {"OtherIdentifier x",
          "!expected a block of symbols, found none :", "!expected a block of symbols, found none :"}},
        {"a +", {"OtherIdentifier a", "Space  ", "!expected a block of symbols, found none +"}},
        {"a. ", {"OtherIdentifier a", "Period .", "Space  "}},
        // numbers and names
        {"1.5e3;", {"OtherIdentifier 1", "Period .", "OtherIdentifier 5", "OtherIdentifier e3", "Semicolon ;"}},
        {"_1 9_", {"OtherIdentifier _1", "Space  ", "OtherIdentifier 9", "OtherIdentifier _"}},
        {"12ab", {"OtherIdentifier 12", "OtherIdentifier ab"}},
        {"é 中文 a٣", {"OtherIdentifier é", "Space  ", "OtherIdentifier 中文", "Space  ", "OtherIdentifier a٣"}},
        {"٣ ", {"OtherSymbol ٣", "Space  "}},
        {"·a", {"OtherSymbol ·", "OtherIdentifier a"}},
        {"a·", {"OtherIdentifier a·"}},
        {"\xEF\xBB\xBFpackage", {"OtherSymbol \xEF\xBB\xBF", "OtherIdentifier package"}},
        // Unicode white space joins a run; U+200B is not white space
        {"a\u00A0\u2028\u3000\t\r\nb", {"OtherIdentifier a", "Space \u00A0\u2028\u3000\t\r\n", "OtherIdentifier b"}},
        {"\u200B ", {"OtherSymbol \u200B", "Space  "}},
        // comments
        {"/* c */ // d\nx", {"BlockComment /* c */", "Space  ", "LineComment // d\n", "OtherIdentifier x"}},
        {"// a\r\u2028b\nc", {"LineComment // a\r\u2028b\n", "OtherIdentifier c"}},
        {"//", {"LineComment //"}},
        {"/**/", {"BlockComment /**/"}},
        {"//*x*/", {"BlockComment //*x*/"}},
        {"/* a \\*/ b */", {"BlockComment /* a \\*/ b */"}},
        {"/*/", {"!unterminated `/*` /*", "!expected a block of symbols, found none /"}},
        {"//* x", {"!unterminated `/*` //*", "Space  ", "OtherIdentifier x"}},
        // strings and unrestricted names
        {"\"a\\\"b\"", {"String \"a\\\"b\""}},
        // the closing quote follows a backslash, so it does not close
        {"\"a\\\\\"", {"!unterminated `\"` \"", "OtherIdentifier a", "OtherSymbol \\\\", "!unterminated `\"` \""}},
        {"\"s", {"!unterminated `\"` \"", "OtherIdentifier s"}},
        {"\"\"'' ", {"String \"\"", "Quoted ''", "Space  "}},
        {"'My Lib'\n'x\ny'", {"Quoted 'My Lib'", "Space \n", "Quoted 'x\ny'"}},
        {"'s", {"!unterminated `'` '", "OtherIdentifier s"}},
        // bytes that form no character
        {"a\xFF b", {"OtherIdentifier a", "!unknown parsing error \xFF", "Space  ", "OtherIdentifier b"}},
        {"+\xC3", {"OtherSymbol +", "!unknown parsing error \xC3"}},
    };
    // Nothing here is fatal, so every row is tried even after one fails.
    for (const auto& c : cases)
        EXPECT_EQ(lex_all(c.text), c.results) << "input: " << c.text;
}

TEST(Lexer, ReturnsNothingAgainOnceUsedUp) {
    Lexer lexer("a");
    ASSERT_TRUE(lexer.next_token().has_value());
    EXPECT_FALSE(lexer.next_token().has_value());
    // Asked a second time on purpose: reaching the end must be a lasting state, not a single
    // answer after which the lexer starts again or reads on.
    EXPECT_FALSE(lexer.next_token().has_value());
}

} // namespace
} // namespace bundra::symbols
