/*
 * Walks the tokens of one statement from left to right and finds the short name and the name it
 * declares, or the first failure. `read` loops over `read_token`, which picks a step by the
 * token's kind or, for a keyword, by its role; the steps share the cursor `next_` and each moves
 * it past what it consumes, which is what makes the loop end. Tokens and keyword map are held by
 * reference and must outlive the reader. Cursor and names are not reset, so each statement needs a
 * reader of its own.
 */
#include "core/symbols/statement_reader.hpp"

#include "platform/text/debug_quote.hpp"

#include <fmt/format.h>

namespace bundra::symbols {
namespace {

bool is_trivia(TokenKind kind) {
    return kind == TokenKind::Space || kind == TokenKind::BlockComment || kind == TokenKind::LineComment;
}

// Tokens that can never appear where a statement's reading looks for its next step.
std::optional<std::string_view> unexpected_kind_message(TokenKind kind) {
    switch (kind) {
    case TokenKind::Comma: return "unexpected comma (`,`)";
    case TokenKind::String: return "unexpected string";
    case TokenKind::CloseParen: return "unexpected `)`";
    case TokenKind::CloseSquare: return "unexpected `]`";
    case TokenKind::DoubleColon: return "unexpected `::`";
    case TokenKind::GT: return "unexpected `>`";
    case TokenKind::Period: return "unexpected period (`.`)";
    default: return std::nullopt;
    }
}

// A finished step of the reading lets it go on.
std::expected<bool, StatementFailure> going_on(std::expected<void, StatementFailure> step) {
    if (!step) return std::unexpected(std::move(step.error()));
    return true;
}

// Strips the quotes at both ends and leaves the inside as it is: `'a b'` gives `a b`, and a text
// of quotes alone gives an empty string.
std::string unquoted(std::string_view text) {
    const std::size_t first = text.find_first_not_of('\'');
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of('\'');
    return std::string(text.substr(first, last - first + 1));
}

} // namespace

std::expected<DeclaredNames, StatementFailure> StatementReader::read() {
    while (const StatementToken* token = peek()) {
        const auto goes_on = read_token(*token);
        if (!goes_on) return std::unexpected(goes_on.error());
        // What follows a stopping token is not looked at, so mistakes there go unreported and the
        // names found so far stand.
        if (!*goes_on) break;
    }
    return names_;
}

StatementReader::Continue StatementReader::read_token(const StatementToken& token) {
    // A comma inside a reference list or the `]` of a group is consumed by the step that expects
    // it, so one that arrives here stands outside any list or group.
    if (const auto message = unexpected_kind_message(token.kind))
        return std::unexpected(fail_at(token, std::string(*message)));
    switch (token.kind) {
    case TokenKind::UserKeywordStart: {
        // The name right after the marker is taken and dropped, so that it is not read as the
        // declared name. White space between the two is a failure.
        ++next_;
        const auto keyword = take_qualified_name();
        if (!keyword) return std::unexpected(keyword.error());
        return true;
    }
    case TokenKind::OtherIdentifier:
    case TokenKind::Quoted:
    case TokenKind::OtherSymbol:
        // The lookup comes before the reading of names, so a listed word cannot be declared bare.
        // A quoted token is looked up with its quotes, so `'part'` does not match `part` and is
        // read as a name.
        if (const auto keyword = keywords_.find(token.text); keyword != keywords_.end()) {
            ++next_;
            return apply_keyword(keyword->second);
        }
        if (token.kind == TokenKind::OtherSymbol)
            return std::unexpected(fail_at(token, fmt::format("unexpected unknown symbol `{}`", token.text)));
        return going_on(read_declared_name(token));
    case TokenKind::LT: return going_on(read_short_name(token));
    case TokenKind::OpenParen: return going_on(skip_balanced_group(TokenKind::OpenParen, TokenKind::CloseParen));
    case TokenKind::OpenSquare: return going_on(skip_balanced_group(TokenKind::OpenSquare, TokenKind::CloseSquare));
    // The value after `=` is not read: `attribute x = 5;` ends here with the name `x`.
    case TokenKind::Equals: return false;
    default: // white space, comments; the splitter removes braces and semicolons
        ++next_;
        return true;
    }
}

// Expects `next_` to be past the keyword already.
StatementReader::Continue StatementReader::apply_keyword(KeywordRole role) {
    switch (role) {
    case KeywordRole::Ignore: return true;
    case KeywordRole::Stop: return false;
    case KeywordRole::References: skip_trivia(); break;
    case KeywordRole::MultiplicityReferences:
        skip_trivia();
        // In `connect [1] a to b` the group `[1]` is skipped before the reference `a`; then `to`
        // brings the reader here again for `b`.
        if (next_is(TokenKind::OpenSquare)) {
            if (auto skipped = skip_balanced_group(TokenKind::OpenSquare, TokenKind::CloseSquare); !skipped)
                return std::unexpected(skipped.error());
            skip_trivia();
        }
        break;
    }
    return going_on(skip_reference_list());
}

// `first` is not consumed yet: `take_qualified_name` reads it again as its first component, and it
// is kept only to place a failure. In `part x y;` the name is `x`, and `y` then fails as an
// unknown name at its own offset.
StatementReader::Step StatementReader::read_declared_name(const StatementToken& first) {
    auto components = take_qualified_name();
    if (!components) return std::unexpected(components.error());
    if (components->size() > 1) {
        return std::unexpected(fail_at_statement(
            fmt::format("warn: got an unexpected reference: {}", platform::text::debug_list(*components))));
    }
    if (names_.name) return std::unexpected(fail_at(first, fmt::format("unknown name `{}`", components->front())));
    names_.name = std::move(components->front());
    return {};
}

// The brackets must touch the name, since no white space is skipped: `<x>` is read, `< x>` and `<x
// >` fail. Keywords are not looked up here, so `<part>` gives the short name `part`.
StatementReader::Step StatementReader::read_short_name(const StatementToken& open) {
    ++next_;
    auto component = take_name_component();
    if (!component) return std::unexpected(component.error());
    if (names_.short_name) return std::unexpected(fail_at(open, fmt::format("unknown name `{}`", *component)));
    const StatementToken* close = peek();
    if (close == nullptr) return std::unexpected(fail_at(open, "unclosed short-name `<`"));
    if (close->kind != TokenKind::GT) {
        return std::unexpected(fail_at(
            open, fmt::format("expected `>`, found `{}` (token {})", close->text, token_kind_name(close->kind))));
    }
    ++next_;
    names_.short_name = std::move(*component);
    return {};
}

// The cursor moves on before the kind is checked; that does no harm, as a failure here ends the
// whole reading.
std::expected<std::string, StatementFailure> StatementReader::take_name_component() {
    const StatementToken* token = peek();
    if (token == nullptr) return std::unexpected(fail_at_statement("empty name"));
    ++next_;
    if (token->kind == TokenKind::OtherIdentifier) return std::string(token->text);
    if (token->kind == TokenKind::Quoted) return unquoted(token->text);
    return std::unexpected(fail_at(*token, fmt::format("invalid token of type {}, expected a name component: `{}`",
                                                       token_kind_name(token->kind), token->text)));
}

// `A::B.c` gives the components `A`, `B` and `c`. A separator must be followed by another
// component, so `A::` at the end of a statement fails as an empty name. On success the result has
// at least one component, which `read_declared_name` relies on when it takes the front.
std::expected<std::vector<std::string>, StatementFailure> StatementReader::take_qualified_name() {
    std::vector<std::string> components;
    for (;;) {
        auto component = take_name_component();
        if (!component) return std::unexpected(component.error());
        components.push_back(std::move(*component));
        // Only a separator right after the component continues the name: no white space.
        if (!next_is(TokenKind::DoubleColon) && !next_is(TokenKind::Period)) return components;
        ++next_;
    }
}

// Needs at least one name, and another after each comma. The names are not checked against the
// keywords: in `end part x;` the word `part` is passed over as the reference, and `x` becomes the
// declared name.
StatementReader::Step StatementReader::skip_reference_list() {
    for (;;) {
        if (auto name = take_qualified_name(); !name) return std::unexpected(name.error());
        skip_trivia();
        if (!next_is(TokenKind::Comma)) return {};
        ++next_;
        skip_trivia();
    }
}

// Must be called with `next_` on the opener, which is why the count starts at 1. For `(a(b)c)` it
// goes 1, 2, 1, 0. Only the given pair is counted, so other brackets inside need not match.
StatementReader::Step StatementReader::skip_balanced_group(TokenKind opener, TokenKind closer) {
    ++next_;
    for (int open = 1; const StatementToken* token = peek(); ++next_) {
        if (token->kind == opener) ++open;
        if (token->kind == closer && --open == 0) {
            // Returning skips the loop's own increment, so the closer has to be passed here.
            ++next_;
            return {};
        }
    }
    return std::unexpected(fail_at_statement(fmt::format("unmatched {}", token_kind_name(opener))));
}

void StatementReader::skip_trivia() {
    while (peek() != nullptr && is_trivia(peek()->kind))
        ++next_;
}

StatementFailure StatementReader::fail_at(const StatementToken& token, std::string message) const {
    return StatementFailure{std::move(message), token.start};
}

// Serves failures that have no token to point at. It needs a non-empty statement, which holds
// because `read` takes no step without a token.
StatementFailure StatementReader::fail_at_statement(std::string message) const {
    return StatementFailure{std::move(message), tokens_.front().start};
}

} // namespace bundra::symbols
