/*
 * Runs the lexer over a whole text and groups the tokens outside of braces into statements. Each
 * token goes through `take`, which follows the brace depth, and is kept only at depth 0. The first
 * lexer failure or bad token range ends the work with an error, and so does a depth other than 0
 * after the last token; only then does `finish` hand over the list.
 */
#include "core/symbols/statement_splitter.hpp"

#include "core/symbols/sysml_lexer.hpp"

#include <cstdint>

namespace bundra::symbols {
namespace {

bool is_comment(TokenKind kind) { return kind == TokenKind::BlockComment || kind == TokenKind::LineComment; }

// UTF-8 continuation bytes have the form 10xxxxxx, so an offset on one would cut a character in
// two. The end of the text is tested first because there is no byte to read there.
bool on_char_boundary(std::string_view text, std::size_t offset) {
    return offset == text.size() || (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
}

bool is_valid_span(std::string_view text, std::size_t start, std::size_t end) {
    return start <= end && end <= text.size() && on_char_boundary(text, start) && on_char_boundary(text, end);
}

class StatementSplitter {
public:
    void take(const StatementToken& token) {
        switch (token.kind) {
        case TokenKind::BraceOpen:
            // The statement ends before the depth rises, so that the `part x` of `part x { ... }`
            // still counts as depth 0 and is kept.
            end_statement();
            ++depth_;
            return;
        case TokenKind::Semicolon: end_statement(); return;
        case TokenKind::BraceClose:
            // Inside a body nothing was collected, so its `}` adds no empty statement.
            if (!current_.empty()) end_statement();
            --depth_;
            return;
        default: append(token); return;
        }
    }

    std::int32_t depth() const { return depth_; }

    // Also hands over the tokens after the last `;` or `}`, which may be none. It empties the
    // splitter, so it can be called only on an rvalue.
    std::vector<Statement> finish() && {
        statements_.push_back(std::move(current_));
        return std::move(statements_);
    }

private:
    void append(const StatementToken& token) {
        // Whatever lies inside a body is dropped at its next statement end, so it is not kept.
        if (depth_ != 0) return;
        // A comment before a declaration stands alone; one inside a declaration stays part of
        // it, so that `part x : /* c */ A;` is still read as one statement.
        if (is_comment(token.kind) && !has_content_) {
            current_.push_back(token);
            end_statement();
            return;
        }
        // Spaces do not count as content, so a comment after leading blanks still stands alone.
        has_content_ = has_content_ || token.kind != TokenKind::Space;
        current_.push_back(token);
    }

    void end_statement() {
        // A statement may be empty here, as between the semicolons of `;;`;
        // `collect_top_level_symbols` passes over those.
        if (depth_ == 0) statements_.push_back(std::move(current_));
        // A moved-from vector has no specified content, so it is cleared before it is filled
        // again.
        current_.clear();
        has_content_ = false;
    }

    std::vector<Statement> statements_;
    Statement current_;
    bool has_content_ = false;
    std::int32_t depth_ = 0;
};

} // namespace

std::expected<std::vector<Statement>, SymbolParseError> split_top_level_statements(std::string_view text) {
    Lexer lexer(text);
    StatementSplitter splitter;
    // An empty optional means the end of the text, while a failure is the error inside it. The
    // lexer's `start`, `end` and `slice` belong to the latest token, so they are read before the
    // next step.
    while (const auto result = lexer.next_token()) {
        if (!*result)
            return std::unexpected(SymbolParseError::syntax(text_position(text, lexer.start()), result->error()));
        if (!is_valid_span(text, lexer.start(), lexer.end())) return std::unexpected(SymbolParseError::token_range());
        splitter.take(StatementToken{**result, lexer.slice(), lexer.start(), lexer.end()});
    }
    if (splitter.depth() != 0) return std::unexpected(SymbolParseError::missing_body_delimiter(splitter.depth()));
    return std::move(splitter).finish();
}

} // namespace bundra::symbols
