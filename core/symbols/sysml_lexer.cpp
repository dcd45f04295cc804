/*
 * Cuts text into tokens by decoding the first character of each and handing over to a scanner for
 * that class. Each scanner sets end_ before it returns, on errors too, and next_token starts the
 * following result there, so a path that left end_ at start_ would repeat forever. What no earlier
 * test claims falls to scan_symbol_block. Apart from the current span, only the last terminator
 * search is kept between calls.
 */
#include "core/symbols/sysml_lexer.hpp"

#include "core/symbols/char_classes.hpp"

namespace bundra::symbols {
namespace {

constexpr std::string_view no_symbol_block = "expected a block of symbols, found none";

std::optional<TokenKind> single_character_kind(char32_t c) {
    switch (c) {
    case U'#': return TokenKind::UserKeywordStart;
    case U'{': return TokenKind::BraceOpen;
    case U'}': return TokenKind::BraceClose;
    case U';': return TokenKind::Semicolon;
    case U',': return TokenKind::Comma;
    case U'(': return TokenKind::OpenParen;
    case U')': return TokenKind::CloseParen;
    case U'[': return TokenKind::OpenSquare;
    case U']': return TokenKind::CloseSquare;
    default: return std::nullopt;
    }
}

// The one-character kinds a symbol run yields when it begins with them.
std::optional<TokenKind> lone_symbol_kind(char32_t c) {
    switch (c) {
    case U'.': return TokenKind::Period;
    case U'<': return TokenKind::LT;
    case U'=': return TokenKind::Equals;
    case U'>': return TokenKind::GT;
    default: return std::nullopt;
    }
}

} // namespace

std::optional<Lexer::Result> Lexer::next_token() {
    start_ = end_;
    if (start_ >= text_.size()) return std::nullopt;
    const auto first = decode_char(text_, start_);
    if (!first) {
        // Just one byte is consumed, so scanning resumes at the very next byte after a malformed
        // one.
        end_ = start_ + 1;
        return std::unexpected(LexError::unknown());
    }
    const char32_t c = first->code_point;
    const std::size_t after = start_ + first->length;
    if (is_whitespace(c)) return scan_while(TokenKind::Space, after, is_whitespace);
    if (is_identifier_start(c)) return scan_while(TokenKind::OtherIdentifier, after, is_identifier_continue);
    // A number becomes an OtherIdentifier of digits alone: `12.5` gives `12` first and stops at
    // the period.
    if (is_ascii_digit(c)) return scan_while(TokenKind::OtherIdentifier, after, is_ascii_digit);
    // Tested before the symbol block because these kinds need no terminator after them: a `}` that
    // ends the text is a token, whereas the symbol block would report an error there.
    if (const auto kind = single_character_kind(c)) return single(*kind, 1);
    if (c == U'"') return scan_quoted('"', TokenKind::String);
    if (c == U'\'') return scan_quoted('\'', TokenKind::Quoted);
    if (c == U'/' && after < text_.size() && (text_[after] == '*' || text_[after] == '/')) return scan_slash(after);
    return scan_symbol_block(c, after);
}

Lexer::Result Lexer::single(TokenKind kind, std::size_t length) {
    end_ = start_ + length;
    return kind;
}

Lexer::Result Lexer::scan_while(TokenKind kind, std::size_t from, bool (*belongs)(char32_t)) {
    std::size_t pos = from;
    while (const auto next = decode_char(text_, pos)) {
        if (!belongs(next->code_point)) break;
        pos += next->length;
    }
    end_ = pos;
    return kind;
}

// `/*`, `//*` or `//`; the character after the slash is `*` or `/`.
Lexer::Result Lexer::scan_slash(std::size_t after_slash) {
    if (text_[after_slash] == '*') return scan_block_comment(after_slash + 1);
    if (after_slash + 1 < text_.size() && text_[after_slash + 1] == '*') return scan_block_comment(after_slash + 2);
    return scan_line_comment();
}

Lexer::Result Lexer::scan_line_comment() {
    const std::size_t line_feed = text_.find('\n', start_ + 2);
    // The line feed belongs to the comment token; a comment on a last line without one runs to the
    // end of the text.
    end_ = line_feed == std::string_view::npos ? text_.size() : line_feed + 1;
    return TokenKind::LineComment;
}

Lexer::Result Lexer::scan_quoted(char quote, TokenKind kind) {
    for (std::size_t pos = start_ + 1;;) {
        const std::size_t close = text_.find(quote, pos);
        if (close == std::string_view::npos) {
            // Only the opening quote is consumed, so the text after it is still cut into tokens.
            end_ = start_ + 1;
            return std::unexpected(LexError::unterminated(quote == '"' ? "\"" : "'"));
        }
        // A quote right after a backslash does not close the token: in `'a\'b'` the quote at 3 is
        // passed over, the one at 5 closes and end_ becomes 6.
        if (text_[close - 1] != '\\') {
            end_ = close + 1;
            return kind;
        }
        pos = close + 1;
    }
}

Lexer::Result Lexer::scan_block_comment(std::size_t opener_end) {
    for (std::size_t pos = opener_end;;) {
        const std::size_t close = text_.find("*/", pos);
        if (close == std::string_view::npos) {
            end_ = opener_end;
            return std::unexpected(LexError::unterminated("/*"));
        }
        if (close == opener_end || text_[close - 1] != '\\') {
            end_ = close + 2;
            return TokenKind::BlockComment;
        }
        pos = close + 2;
    }
}

Lexer::Result Lexer::scan_symbol_block(char32_t first, std::size_t after_first) {
    const std::size_t terminator = find_run_terminator(after_first);
    // Checked before the kind is chosen, so even `.` or `::` is an error when no terminator
    // follows anywhere in the text. One character is consumed and scanning goes on behind it.
    if (terminator == std::string_view::npos) {
        end_ = after_first;
        return std::unexpected(LexError::unexpected(no_symbol_block));
    }
    if (first == U':' && after_first < text_.size() && text_[after_first] == ':')
        return single(TokenKind::DoubleColon, 2);
    // A run that begins with one of these gives up one character at a time: `>=` comes back as GT
    // and then Equals, while `:>` stays a single OtherSymbol.
    if (const auto kind = lone_symbol_kind(first)) return single(*kind, 1);
    end_ = cut_before_comment(after_first, terminator);
    return TokenKind::OtherSymbol;
}

std::size_t Lexer::find_run_terminator(std::size_t from) {
    // After a search from 1 that ended at 5, calls from 2 to 5 are answered 5 without decoding,
    // and one from 6 searches again. A stored npos answers every later start. searched_from_
    // begins as npos, so the first call always searches.
    const bool known = searched_from_ <= from && (terminator_at_ == std::string_view::npos || from <= terminator_at_);
    if (known) return terminator_at_;
    std::size_t pos = from;
    for (;;) {
        const auto next = decode_char(text_, pos);
        if (!next) {
            // Bytes that form no character end the run too; the next call reports them.
            if (pos >= text_.size()) pos = std::string_view::npos;
            break;
        }
        if (is_symbol_run_terminator(next->code_point)) break;
        pos += next->length;
    }
    searched_from_ = from;
    terminator_at_ = pos;
    return pos;
}

std::size_t Lexer::cut_before_comment(std::size_t from, std::size_t to) const {
    // Keeps a comment out of the symbol before it: for `:>//` with from 1 and to 4 the result is
    // 2, leaving `//` to the next call.
    for (std::size_t pos = from; pos + 1 < to; ++pos) {
        if (text_[pos] == '/' && (text_[pos + 1] == '/' || text_[pos + 1] == '*')) return pos;
    }
    return to;
}

} // namespace bundra::symbols
