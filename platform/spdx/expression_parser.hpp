#pragma once

#include "platform/spdx/expression.hpp"
#include "platform/spdx/spdx_lexer.hpp"

namespace platform::spdx {

// Turns tokens into requirements and postfix nodes with an operator stack, so nesting depth
// costs no recursion and the work stays linear in the number of tokens.
class ExpressionParser {
public:
    explicit ExpressionParser(std::string_view text) : text_(text) {}
    std::expected<Expression, SpdxError> parse();

private:
    enum class State { Operand, AfterLicense, AfterOperand, Exception };
    struct Pending {
        detail::Token::Kind kind;
        std::size_t offset;
    };

    std::expected<void, SpdxError> step(const detail::Token& token);
    std::expected<void, SpdxError> on_operand(const detail::Token& token);
    std::expected<void, SpdxError> on_operator(const detail::Token& token);
    std::expected<void, SpdxError> on_exception(const detail::Token& token);
    std::expected<void, SpdxError> close_parenthesis(const detail::Token& token);
    void push_operator(detail::Token::Kind kind, std::size_t offset);
    void emit(detail::Token::Kind kind);
    std::expected<void, SpdxError> finish(bool had_tokens);
    SpdxError error(SpdxError::Kind kind, std::size_t offset, std::size_t length, std::string detail = {}) const;

    std::string_view text_;
    Expression expression_;
    std::vector<Pending> pending_;
    State state_ = State::Operand;
};

} // namespace platform::spdx
