/*
 * Cuts an expression into tokens in one left-to-right pass and stops at the first character that
 * cannot start one. The tokens hold views into the caller's text, so that text must outlive them,
 * while an error keeps its own copy. Empty or blank text gives an empty list, not an error.
 */
#include "platform/spdx/spdx_lexer.hpp"

namespace platform::spdx::detail {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool is_term_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == ':';
}

bool is_invalid(char c) { return !is_space(c) && !is_term_char(c) && c != '(' && c != ')' && c != '+'; }

Token::Kind term_kind(std::string_view word) {
    if (word == "AND") return Token::Kind::And;
    if (word == "OR") return Token::Kind::Or;
    if (word == "WITH") return Token::Kind::With;
    return Token::Kind::Term;
}

} // namespace

std::expected<std::vector<Token>, SpdxError> tokenize(std::string_view text) {
    std::vector<Token> tokens;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        const std::size_t start = pos;
        if (is_space(c)) {
            ++pos;
        } else if (c == '(' || c == ')') {
            tokens.push_back(
                {c == '(' ? Token::Kind::OpenParen : Token::Kind::CloseParen, text.substr(pos, 1), pos, 1});
            ++pos;
        } else if (is_term_char(c)) {
            while (pos < text.size() && is_term_char(text[pos]))
                ++pos;
            const std::string_view word = text.substr(start, pos - start);
            // `MIT+` gives the word `MIT` with length 4. In `MIT++` the second `+` is left for the
            // next round, which refuses it at offset 4.
            const bool plus = pos < text.size() && text[pos] == '+';
            if (plus) ++pos;
            tokens.push_back({term_kind(word), word, start, pos - start, plus});
        } else if (c == '+') {
            return std::unexpected(SpdxError(SpdxError::Kind::MisplacedPlus, text, pos, 1));
        } else {
            // Takes the whole run of invalid bytes into one range, so a multi-byte UTF-8 character
            // is not split.
            while (pos < text.size() && is_invalid(text[pos]))
                ++pos;
            return std::unexpected(SpdxError(SpdxError::Kind::InvalidCharacters, text, start, pos - start));
        }
    }
    return tokens;
}

} // namespace platform::spdx::detail
