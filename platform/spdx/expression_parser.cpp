/*
 * Checks an expression and converts it to postfix in one pass over its tokens. The state says what
 * may come next: an operand, an operator or an exception. Operands go straight to the output,
 * while operators and open parentheses wait in `pending_` until a weaker or equal operator, a
 * closing parenthesis or the end releases them. `WITH` never reaches the stack, since its
 * exception is stored on the requirement itself.
 */
#include "platform/spdx/expression_parser.hpp"

#include "platform/spdx/terms.hpp"

namespace platform::spdx {
namespace {

using detail::Token;

// An open parenthesis gets 0, below both operators, which is what stops push_operator from popping
// past it.
int precedence(Token::Kind kind) { return kind == Token::Kind::And ? 2 : kind == Token::Kind::Or ? 1 : 0; }

std::string ascii_upper(std::string_view word) {
    std::string upper(word);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

bool is_operator(Token::Kind kind) {
    return kind == Token::Kind::And || kind == Token::Kind::Or || kind == Token::Kind::With;
}

} // namespace

std::expected<Expression, SpdxError> ExpressionParser::parse() {
    auto tokens = detail::tokenize(text_);
    if (!tokens) return std::unexpected(tokens.error());
    for (const Token& token : *tokens)
        if (auto done = step(token); !done) return std::unexpected(done.error());
    if (auto done = finish(!tokens->empty()); !done) return std::unexpected(done.error());
    // Moves the result out and leaves the stack and state as they are, so a parser is good for one
    // call.
    return std::move(expression_);
}

std::expected<void, SpdxError> ExpressionParser::step(const Token& token) {
    // The plus is the last character of the token, so the error marks that one alone: for `AND+`
    // at offset 4 it points at offset 7.
    if (is_operator(token.kind) && token.or_later)
        return std::unexpected(error(SpdxError::Kind::MisplacedPlus, token.offset + token.length - 1, 1));
    switch (state_) {
    case State::Operand: return on_operand(token);
    case State::AfterLicense:
    case State::AfterOperand: return on_operator(token);
    case State::Exception: return on_exception(token);
    }
    return {};
}

std::expected<void, SpdxError> ExpressionParser::on_operand(const Token& token) {
    if (token.kind == Token::Kind::OpenParen) {
        // The state stays Operand, so parentheses can nest directly and `()` fails for want of a
        // licence.
        pending_.push_back({token.kind, token.offset});
        return {};
    }
    if (token.kind != Token::Kind::Term)
        return std::unexpected(error(SpdxError::Kind::ExpectedLicense, token.offset, token.length));
    auto license = detail::license_term(text_, token);
    if (!license) return std::unexpected(license.error());
    // The index is taken before the requirement is appended, when size() is still the position it
    // will get. Swapping these two statements would make each node point one too far.
    expression_.postfix_.push_back({ExpressionNode::Kind::Requirement, expression_.requirements_.size()});
    expression_.requirements_.push_back({std::move(*license), std::nullopt});
    state_ = State::AfterLicense;
    return {};
}

std::expected<void, SpdxError> ExpressionParser::on_operator(const Token& token) {
    const bool after_license = state_ == State::AfterLicense;
    switch (token.kind) {
    case Token::Kind::With:
        // `WITH` may only follow a licence directly. After a closing parenthesis or an earlier
        // exception the state is AfterOperand, and this ends in the ExpectedOperator error.
        if (!after_license) break;
        state_ = State::Exception;
        return {};
    case Token::Kind::And:
    case Token::Kind::Or:
        push_operator(token.kind, token.offset);
        state_ = State::Operand;
        return {};
    case Token::Kind::CloseParen: return close_parenthesis(token);
    case Token::Kind::Term: {
        // A term here is an error either way; one that spells an operator in another case, like
        // `and`, gets a message that shows the right form.
        const std::string upper = ascii_upper(token.text);
        if (upper == "AND" || upper == "OR" || upper == "WITH")
            return std::unexpected(error(SpdxError::Kind::LowercaseOperator, token.offset, token.length, upper));
        break;
    }
    case Token::Kind::OpenParen: break;
    }
    return std::unexpected(error(SpdxError::Kind::ExpectedOperator, token.offset, token.length,
                                 after_license ? "`AND`, `OR`, `WITH` or `)`" : "`AND`, `OR` or `)`"));
}

std::expected<void, SpdxError> ExpressionParser::on_exception(const Token& token) {
    if (token.kind != Token::Kind::Term)
        return std::unexpected(error(SpdxError::Kind::ExpectedException, token.offset, token.length));
    auto exception = detail::exception_term(text_, token);
    if (!exception) return std::unexpected(exception.error());
    // The last requirement is the one this exception belongs to, because `WITH` is accepted only
    // straight after its licence.
    expression_.requirements_.back().exception = std::move(*exception);
    state_ = State::AfterOperand;
    return {};
}

std::expected<void, SpdxError> ExpressionParser::close_parenthesis(const Token& token) {
    // Releases the operators inside this pair of parentheses; running out of entries means that no
    // parenthesis was open.
    while (!pending_.empty() && pending_.back().kind != Token::Kind::OpenParen) {
        emit(pending_.back().kind);
        pending_.pop_back();
    }
    if (pending_.empty()) return std::unexpected(error(SpdxError::Kind::UnopenedParenthesis, token.offset, 1));
    pending_.pop_back();
    // Not AfterLicense, so that `WITH` can't attach to a whole group.
    state_ = State::AfterOperand;
    return {};
}

void ExpressionParser::push_operator(Token::Kind kind, std::size_t offset) {
    // Pops what binds at least as tightly. In `A AND B OR C` the `OR` (1) releases `AND` (2),
    // giving A B AND C OR; in `A OR B AND C` the `OR` stays below, giving A B C AND OR. Popping on
    // equality makes equal operators group from the left.
    while (!pending_.empty() && precedence(pending_.back().kind) >= precedence(kind)) {
        emit(pending_.back().kind);
        pending_.pop_back();
    }
    pending_.push_back({kind, offset});
}

void ExpressionParser::emit(Token::Kind kind) {
    expression_.postfix_.push_back({kind == Token::Kind::And ? ExpressionNode::Kind::And : ExpressionNode::Kind::Or});
}

std::expected<void, SpdxError> ExpressionParser::finish(bool had_tokens) {
    if (!had_tokens) return std::unexpected(error(SpdxError::Kind::Empty, 0, text_.size()));
    // The text ended where something was still due, as in `MIT OR`. The zero-length span lies just
    // past the end of the text.
    if (state_ == State::Operand) return std::unexpected(error(SpdxError::Kind::ExpectedLicense, text_.size(), 0));
    if (state_ == State::Exception) return std::unexpected(error(SpdxError::Kind::ExpectedException, text_.size(), 0));
    while (!pending_.empty()) {
        // The stack is read from the top, so of several unclosed parentheses the innermost is
        // reported: offset 1 for `((MIT`.
        if (pending_.back().kind == Token::Kind::OpenParen)
            return std::unexpected(error(SpdxError::Kind::UnclosedParenthesis, pending_.back().offset, 1));
        emit(pending_.back().kind);
        pending_.pop_back();
    }
    return {};
}

SpdxError ExpressionParser::error(SpdxError::Kind kind, std::size_t offset, std::size_t length,
                                  std::string detail) const {
    return SpdxError(kind, text_, offset, length, std::move(detail));
}

} // namespace platform::spdx
