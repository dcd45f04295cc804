/*
 * Translates a URL glob into a regular expression in two stages. `GlobParser` walks the code
 * points from left to right into a token list, then `append_tokens` writes each token as regex
 * text and is called again by `append_alternates` for the lists inside braces. Syntax errors come
 * from the parser; the writing stage has no error result. The parser moves its result out, so an
 * instance serves one `parse` call.
 */
#include "core/auth/url_glob.hpp"

#include "platform/text/utf8.hpp"

#include <fmt/format.h>

#include <optional>
#include <utility>
#include <vector>

namespace bundra::auth {

namespace {

// Declared ahead because a token holds `Tokens` lists, which are vectors of tokens.
struct Token;
using Tokens = std::vector<Token>;

struct Token {
    enum class Kind {
        Literal,
        Any,
        ZeroOrMore,
        RecursivePrefix,
        RecursiveSuffix,
        RecursiveZeroOrMore,
        Class,
        Alternates
    };
    // Decides which other fields count: `literal` for Literal, `negated` and `ranges` for Class,
    // `alternatives` for Alternates.
    Kind kind;
    char32_t literal = 0;
    bool negated = false;
    // Inclusive first and last code points; a single character is a range with equal ends.
    std::vector<std::pair<char32_t, char32_t>> ranges{};
    std::vector<Tokens> alternatives{};
};

Token simple(Token::Kind kind) { return Token{kind}; }

// Walks the glob's code points once, keeping one token list per open alternative.
class GlobParser {
public:
    GlobParser(std::string glob, std::vector<char32_t> chars) : glob_(std::move(glob)), chars_(std::move(chars)) {}

    std::expected<Tokens, GlobError> parse() {
        while (auto c = bump()) {
            std::expected<void, GlobError> step;
            switch (*c) {
            case U'?': step = push(simple(Token::Kind::Any)); break;
            case U'*': step = parse_star(); break;
            case U'[': step = parse_class(); break;
            case U'{': step = push_alternate(); break;
            case U'}': step = pop_alternate(); break;
            case U',': step = parse_comma(); break;
            case U'\\': step = parse_backslash(); break;
            default: step = push(Token{Token::Kind::Literal, *c}); break;
            }
            if (!step) return std::unexpected(step.error());
        }
        // A brace left open shows as more than the bottom list on the stack.
        if (stack_.size() > 1) return std::unexpected(error(GlobError::Kind::UnclosedAlternates));
        return std::move(stack_.front());
    }

private:
    std::optional<char32_t> peek() const {
        if (pos_ >= chars_.size()) return std::nullopt;
        return chars_[pos_];
    }
    // Keeps the character before the current one in `prev_`, which `parse_star` needs to judge
    // what stands before `**`. At the end it returns nothing and leaves `pos_` alone.
    std::optional<char32_t> bump() {
        prev_ = cur_;
        cur_ = peek();
        if (cur_) ++pos_;
        return cur_;
    }
    GlobError error(GlobError::Kind kind) const { return GlobError(glob_, kind); }

    std::expected<void, GlobError> push(Token token) {
        stack_.back().push_back(std::move(token));
        return {};
    }

    std::expected<void, GlobError> push_alternate() {
        // Since nesting is refused, the lists above the bottom one belong to a single group, and
        // `pop_alternate` may take them all.
        if (stack_.size() > 1) return std::unexpected(error(GlobError::Kind::NestedAlternates));
        stack_.emplace_back();
        return {};
    }

    std::expected<void, GlobError> pop_alternate() {
        if (stack_.size() < 2) return std::unexpected(error(GlobError::Kind::UnopenedAlternates));
        Token group{Token::Kind::Alternates};
        // The lists come off last first, so `x{a,b}` becomes `x(?:b|a)`. The caller anchors the
        // expression, so this order does not change what matches.
        while (stack_.size() >= 2) {
            group.alternatives.push_back(std::move(stack_.back()));
            stack_.pop_back();
        }
        return push(std::move(group));
    }

    std::expected<void, GlobError> parse_comma() {
        // Outside braces a comma is an ordinary character; inside, it opens the list of the next
        // alternative.
        if (stack_.size() <= 1) return push(Token{Token::Kind::Literal, U','});
        stack_.emplace_back();
        return {};
    }

    std::expected<void, GlobError> parse_backslash() {
        const auto next = bump();
        if (!next) return std::unexpected(error(GlobError::Kind::DanglingEscape));
        return push(Token{Token::Kind::Literal, *next});
    }

    std::expected<void, GlobError> parse_star() {
        // Saved before the second star is consumed, because `bump` then overwrites `prev_` with
        // the first star.
        const auto before = prev_;
        if (peek() != U'*') return push(simple(Token::Kind::ZeroOrMore));
        bump();
        // At the start of a list there is no separator token to take back, so this case is handled
        // apart.
        if (stack_.back().empty()) return recursive_prefix();
        const bool after_separator = before == U'/';
        const bool starts_alternative = stack_.size() > 1 && (before == U',' || before == U'{');
        if (!after_separator && !starts_alternative) return std::unexpected(error(GlobError::Kind::InvalidRecursive));
        bool is_suffix = false;
        if (!peek()) {
            is_suffix = true;
        } else if ((peek() == U',' || peek() == U'}') && stack_.size() >= 2) {
            is_suffix = true;
        } else if (peek() == U'/') {
            bump();
        } else {
            return std::unexpected(error(GlobError::Kind::InvalidRecursive));
        }
        // The separator before `**` becomes part of the recursive token.
        const Token previous = std::move(stack_.back().back());
        stack_.back().pop_back();
        if (previous.kind == Token::Kind::RecursivePrefix || previous.kind == Token::Kind::RecursiveSuffix)
            return push(previous);
        return push(simple(is_suffix ? Token::Kind::RecursiveSuffix : Token::Kind::RecursiveZeroOrMore));
    }

    std::expected<void, GlobError> recursive_prefix() {
        if (peek() && peek() != U'/') return std::unexpected(error(GlobError::Kind::InvalidRecursive));
        bump();
        return push(simple(Token::Kind::RecursivePrefix));
    }

    std::expected<void, GlobError> parse_class() {
        Token token{Token::Kind::Class};
        if (peek() == U'!' || peek() == U'^') {
            bump();
            token.negated = true;
        }
        // A `]` in first place, also after `!` or `^`, is a member: `[]a]` holds `]` and `a`. So a
        // closed class has at least one range.
        bool first = true;
        bool in_range = false;
        for (;;) {
            const auto c = bump();
            if (!c) return std::unexpected(error(GlobError::Kind::UnclosedClass));
            if (*c == U']' && !first) break;
            // A dash opens a range only after a first member, so `ranges.back()` exists when the
            // end arrives. In `[a-c]`, `a` is stored as a to a and `c` then moves the end; `[c-a]`
            // is an error.
            if (*c == U'-' && !first && !in_range) {
                in_range = true;
            } else if (in_range) {
                auto& range = token.ranges.back();
                range.second = *c;
                if (range.second < range.first)
                    return std::unexpected(GlobError::invalid_range(glob_, range.first, range.second));
                in_range = false;
            } else {
                token.ranges.emplace_back(*c, *c);
            }
            first = false;
        }
        // A `-` just before the closing bracket is literal.
        if (in_range) token.ranges.emplace_back(U'-', U'-');
        return push(std::move(token));
    }

    std::string glob_;
    std::vector<char32_t> chars_;
    std::size_t pos_ = 0;
    std::optional<char32_t> prev_;
    std::optional<char32_t> cur_;
    // The bottom list is the glob outside braces, so `back()` is valid from the start.
    std::vector<Tokens> stack_ = std::vector<Tokens>(1);
};

// Whatever is not an ASCII letter or digit is written as a hex escape, so it cannot act as regex
// syntax: `.` becomes `\x{2e}`.
void append_literal(std::string& re, char32_t c) {
    const bool plain = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
    if (plain)
        re.push_back(static_cast<char>(c));
    else
        re += fmt::format("\\x{{{:x}}}", static_cast<std::uint32_t>(c));
}

void append_class(std::string& re, const Token& token) {
    re += token.negated ? "[^" : "[";
    for (const auto& [first, last] : token.ranges) {
        append_literal(re, first);
        if (first != last) {
            re.push_back('-');
            append_literal(re, last);
        }
    }
    re.push_back(']');
}

void append_tokens(std::string& re, const Tokens& tokens);

void append_alternates(std::string& re, const Token& token) {
    std::vector<std::string> parts;
    for (const auto& alternative : token.alternatives) {
        std::string part;
        append_tokens(part, alternative);
        // With the empty alternative left out, `a{,b}` becomes `a(?:b)` and does not match `a`
        // alone.
        if (!part.empty()) parts.push_back(std::move(part));
    }
    if (parts.empty()) return;
    re += fmt::format("(?:{})", fmt::join(parts, "|"));
}

void append_tokens(std::string& re, const Tokens& tokens) {
    for (const auto& token : tokens) {
        switch (token.kind) {
        case Token::Kind::Literal: append_literal(re, token.literal); break;
        case Token::Kind::Any: re += "[^/]"; break;
        case Token::Kind::ZeroOrMore: re += "[^/]*"; break;
        case Token::Kind::RecursivePrefix: re += "(?:/?|.*/)"; break;
        case Token::Kind::RecursiveSuffix: re += "/.*"; break;
        case Token::Kind::RecursiveZeroOrMore: re += "(?:/|/.*/)"; break;
        case Token::Kind::Class: append_class(re, token); break;
        case Token::Kind::Alternates: append_alternates(re, token); break;
        }
    }
}

} // namespace

std::expected<std::string, GlobError> url_glob_to_regex(std::string_view glob) {
    if (!platform::text::is_valid_utf8(glob))
        return std::unexpected(GlobError(std::string(glob), GlobError::Kind::Regex, "glob is not valid UTF-8"));
    std::vector<char32_t> chars;
    // The loop head has no step because `next_code_point` advances `pos`. It relies on the UTF-8
    // check above.
    for (std::size_t pos = 0; pos < glob.size();)
        chars.push_back(platform::text::next_code_point(glob, pos));
    auto tokens = GlobParser(std::string(glob), std::move(chars)).parse();
    if (!tokens) return std::unexpected(tokens.error());
    // `**` alone matches everything, the empty text included.
    if (tokens->size() == 1 && tokens->front().kind == Token::Kind::RecursivePrefix) return std::string(".*");
    std::string re;
    append_tokens(re, *tokens);
    return re;
}

} // namespace bundra::auth
