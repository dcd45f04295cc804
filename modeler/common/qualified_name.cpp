/*
 * Splits a qualified name into its segments in a single pass from left to right. The parser holds
 * one position in the text; each segment reader starts at it and leaves it just behind the
 * segment, where the main loop expects the end or a `::`. Quoted segments have their escapes
 * decoded, while unquoted ones must be plain names. The first problem ends the parse with an error
 * whose kind, and for some kinds a detail, is turned into a message on request.
 */
#include "modeler/common/qualified_name.hpp"

#include "platform/text/utf8.hpp"

#include <fmt/format.h>

namespace quarve::common {
namespace {

using NameKind = QualifiedNameError::Kind;

// ASCII only: `_a1` passes, while `1a` and names with accented letters do not and have to be
// quoted.
bool is_plain_name(std::string_view s) {
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (s.empty() || !letter(s[0])) return false;
    for (const char c : s) {
        if (!letter(c) && !(c >= '0' && c <= '9')) return false;
    }
    return true;
}

// Gives the character that a backslash and `c` stand for, or nothing when the pair is no known
// escape.
std::optional<char> escaped(char32_t c) {
    switch (c) {
    case U'\\': return '\\';
    case U'\'': return '\'';
    case U'"': return '"';
    case U'n': return '\n';
    case U't': return '\t';
    case U'r': return '\r';
    case U'b': return '\b';
    case U'f': return '\f';
    default: return std::nullopt;
    }
}

// Good for one run, as the position is never set back.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::expected<std::vector<std::string>, QualifiedNameError> run() {
        std::vector<std::string> segments;
        // The loop reads text_[pos_] without a check, so pos_ must be inside the text at the start
        // of each round. This return ensures it for the first round, the check after the separator
        // for the later ones.
        if (text_.empty()) return segments;
        for (;;) {
            auto segment = text_[pos_] == '\'' ? quoted() : unquoted();
            if (!segment) return std::unexpected(segment.error());
            segments.push_back(std::move(*segment));
            if (pos_ == text_.size()) return segments;
            // Catches a single colon, as in `A:b`, and text straight after a closing quote, as in
            // `'a'b`.
            if (!text_.substr(pos_).starts_with("::"))
                return std::unexpected(QualifiedNameError(NameKind::MissingSeparator));
            // In `A::'b c'` the position is 1 after `A`, 3 after the separator and 8, the end,
            // after the quoted segment.
            pos_ += 2;
            if (pos_ == text_.size()) return std::unexpected(QualifiedNameError(NameKind::EmptySegment));
        }
    }

private:
    // Colons have no special meaning in here, and `''` gives an empty segment.
    std::expected<std::string, QualifiedNameError> quoted() {
        std::string segment;
        ++pos_; // opening quote
        while (pos_ < text_.size()) {
            const char32_t c = platform::text::next_code_point(text_, pos_);
            // The closing quote is already consumed, so the position is right for the separator
            // check.
            if (c == U'\'') return segment;
            if (c != U'\\') {
                platform::text::append_utf8(segment, c);
                continue;
            }
            // Needed before reading the escaped character, as the text may stop right after the
            // backslash.
            if (pos_ == text_.size()) return std::unexpected(QualifiedNameError(NameKind::TrailingBackslash));
            const char32_t next = platform::text::next_code_point(text_, pos_);
            const auto plain = escaped(next);
            if (!plain) {
                std::string shown;
                platform::text::append_utf8(shown, next);
                return std::unexpected(QualifiedNameError(NameKind::BadEscape, shown));
            }
            segment += *plain;
        }
        // The text ran out before a closing quote.
        return std::unexpected(QualifiedNameError(NameKind::UnclosedQuote));
    }

    std::expected<std::string, QualifiedNameError> unquoted() {
        // Without a further colon find returns npos, which the minimum turns into the end of the
        // text.
        const std::size_t end = std::min(text_.find(':', pos_), text_.size());
        const std::string_view segment = text_.substr(pos_, end - pos_);
        // Reached by a leading separator, as in `::A`, or a doubled one, as in `A::::B`.
        if (segment.empty()) return std::unexpected(QualifiedNameError(NameKind::EmptySegment));
        if (!is_plain_name(segment))
            return std::unexpected(QualifiedNameError(NameKind::NotPlainName, std::string(segment)));
        pos_ = end;
        return std::string(segment);
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace

// Only BadEscape and NotPlainName put the detail into the text; the other kinds have fixed
// messages.
std::string QualifiedNameError::message() const {
    switch (kind_) {
    case NameKind::UnclosedQuote: return "a quoted name segment is never closed";
    case NameKind::BadEscape: return fmt::format("`\\{}` is not an escape a quoted name segment can hold", detail_);
    case NameKind::TrailingBackslash: return "the name ends in a `\\`";
    case NameKind::MissingSeparator: return "name segments are separated by `::`";
    case NameKind::NotPlainName: return fmt::format("`{0}` is not a plain name; write it quoted, as `'{0}'`", detail_);
    case NameKind::EmptySegment: return "a name segment is empty; an empty segment is written `''`";
    }
    return {};
}

std::expected<std::vector<std::string>, QualifiedNameError> parse_qualified_name_text(std::string_view text) {
    return Parser(text).run();
}

} // namespace quarve::common
