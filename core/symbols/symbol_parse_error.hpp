#pragma once

#include "core/symbols/lex_error.hpp"
#include "core/symbols/text_position.hpp"

#include "platform/error/error.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace bundra::symbols {

// Why the top-level symbols of one text could not be read. It has no cause: a lexer error is
// part of the message.
class SymbolParseError final : public platform::Error {
public:
    enum class Kind { Syntax, MissingBodyDelimiter, TokenRange, Parse };

    static SymbolParseError syntax(TextPosition position, LexError error);
    // `depth` is the brace nesting at the end of the text; negative after a closing brace too many.
    static SymbolParseError missing_body_delimiter(std::int32_t depth);
    static SymbolParseError token_range();
    static SymbolParseError parse(std::string statement, std::string text, TextPosition position);

    Kind kind() const { return kind_; }
    TextPosition position() const { return position_; }
    const std::optional<LexError>& lex_error() const { return lex_error_; }
    std::int32_t depth() const { return depth_; }
    // For `Parse`: the statement's text, trimmed, and what was wrong with it.
    const std::string& statement() const { return statement_; }
    const std::string& text() const { return text_; }

    std::string message() const override;

private:
    explicit SymbolParseError(Kind kind) : kind_(kind) {}

    Kind kind_;
    TextPosition position_;
    std::optional<LexError> lex_error_;
    std::int32_t depth_ = 0;
    std::string statement_;
    std::string text_;
};

} // namespace bundra::symbols
