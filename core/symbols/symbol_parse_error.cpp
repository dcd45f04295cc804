/*
 * Builds the parse error of each kind and renders it as text. Each factory sets only the fields
 * its kind uses and leaves the rest at their defaults, so a reader should check kind() before
 * trusting position() or depth(). message() makes the same choice by kind.
 */
#include "core/symbols/symbol_parse_error.hpp"

#include <fmt/format.h>

namespace bundra::symbols {

SymbolParseError SymbolParseError::syntax(TextPosition position, LexError error) {
    SymbolParseError result(Kind::Syntax);
    result.position_ = position;
    result.lex_error_ = error;
    return result;
}

SymbolParseError SymbolParseError::missing_body_delimiter(std::int32_t depth) {
    SymbolParseError result(Kind::MissingBodyDelimiter);
    result.depth_ = depth;
    return result;
}

SymbolParseError SymbolParseError::token_range() { return SymbolParseError(Kind::TokenRange); }

SymbolParseError SymbolParseError::parse(std::string statement, std::string text, TextPosition position) {
    SymbolParseError result(Kind::Parse);
    result.statement_ = std::move(statement);
    result.text_ = std::move(text);
    result.position_ = position;
    return result;
}

std::string SymbolParseError::message() const {
    switch (kind_) {
    case Kind::Syntax:
        return fmt::format("syntax error at line {}, byte {}:\n{}", position_.line, position_.byte,
                           lex_error_ ? lex_error_->message() : std::string());
    case Kind::MissingBodyDelimiter:
        // The doubled braces are fmt escapes and print as `{}`. A text that ends with two blocks
        // still open reports depth 2.
        return fmt::format(
            "missing body delimiter:\nbrace `{{}}` nesting depth is {}! (should be 0) at the end of file", depth_);
    case Kind::TokenRange: return "unable to get token range";
    case Kind::Parse:
        return fmt::format("error at line {}, byte {}:\n`{}`: {}", position_.line, position_.byte, statement_, text_);
    }
    // Reached only if kind_ holds a value outside the enum; the switch returns for each named
    // kind.
    return "unable to get token range";
}

} // namespace bundra::symbols
