#pragma once

#include "core/symbols/lex_error.hpp"
#include "core/symbols/token_kind.hpp"

#include <cstddef>
#include <expected>
#include <optional>
#include <string_view>

namespace bundra::symbols {

// Cuts SysML or KerML text into tokens in one forward pass. Whitespace and comments are tokens
// too, and successive results (tokens and errors) cover the text without gap or overlap.
// The text is borrowed and must outlive the lexer.
class Lexer {
public:
    using Result = std::expected<TokenKind, LexError>;

    explicit Lexer(std::string_view text) : text_(text) {}

    // The next token or error, starting where the previous result ended; nothing once the text
    // is used up. Every result spans at least one byte, so repeated calls always finish.
    std::optional<Result> next_token();

    // The byte span of the current result.
    std::size_t start() const { return start_; }
    std::size_t end() const { return end_; }
    std::string_view slice() const { return text_.substr(start_, end_ - start_); }
    std::string_view text() const { return text_; }

private:
    Result single(TokenKind kind, std::size_t length);
    Result scan_while(TokenKind kind, std::size_t from, bool (*belongs)(char32_t));
    Result scan_slash(std::size_t after_slash);
    Result scan_line_comment();
    Result scan_quoted(char quote, TokenKind kind);
    Result scan_block_comment(std::size_t opener_end);
    Result scan_symbol_block(char32_t first, std::size_t after_first);
    std::size_t find_run_terminator(std::size_t from);
    std::size_t cut_before_comment(std::size_t from, std::size_t to) const;

    std::string_view text_;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    // The last terminator search: no terminator lies in [searched_from_, terminator_at_), and
    // `terminator_at_` is npos when none follows at all. Reusing it keeps long symbol runs
    // linear, since every one-character token of a run would otherwise rescan the rest.
    std::size_t searched_from_ = std::string_view::npos;
    std::size_t terminator_at_ = 0;
};

} // namespace bundra::symbols
