/*
 * Scans version text from left to right by advancing one byte position. Steps that may not apply,
 * such as eat and wildcard, leave the position alone and say so in their result, so a parser can
 * try alternatives. Numbers and identifiers are consumed as far as they reach and come back as a
 * value or an error; after an error the position may already have moved.
 */
#include "platform/semver/cursor.hpp"

namespace platform::semver::detail {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'; }

bool all_digits(std::string_view text) {
    for (char c : text)
        if (!is_digit(c)) return false;
    return true;
}

std::size_t utf8_length(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

} // namespace

bool Cursor::eat(char c) {
    if (at_end() || text_[pos_] != c) return false;
    ++pos_;
    return true;
}

void Cursor::skip_spaces() {
    while (eat(' ')) {
    }
}

std::string Cursor::current_char() const {
    if (at_end()) return {};
    const std::size_t length = utf8_length(static_cast<unsigned char>(text_[pos_]));
    return std::string(text_.substr(pos_, length));
}

std::expected<std::uint64_t, SemverError> Cursor::number(Position pos) {
    if (at_end()) return std::unexpected(SemverError::unexpected_end(pos));
    if (!is_digit(peek())) return std::unexpected(SemverError::unexpected_char(pos, current_char()));
    if (peek() == '0' && pos_ + 1 < text_.size() && is_digit(text_[pos_ + 1]))
        return std::unexpected(SemverError::leading_zero(pos));
    std::uint64_t value = 0;
    while (!at_end() && is_digit(peek())) {
        const auto digit = static_cast<std::uint64_t>(peek() - '0');
        // Tested before multiplying, so the value never wraps: after 1844674407370955161 a digit 5
        // still fits, giving UINT64_MAX, and a 6 is refused.
        if (value > (UINT64_MAX - digit) / 10) return std::unexpected(SemverError::overflow(pos));
        value = value * 10 + digit;
        ++pos_;
    }
    return value;
}

std::expected<std::string_view, SemverError> Cursor::identifiers(Position pos) {
    const std::size_t start = pos_;
    do {
        const std::size_t segment_start = pos_;
        while (!at_end() && is_identifier_char(peek()))
            ++pos_;
        const std::string_view segment = text_.substr(segment_start, pos_ - segment_start);
        if (segment.empty()) {
            // A dot must be followed by another identifier, so "rc." and "rc..1" end up here.
            if (at_end() || peek() == '.') return std::unexpected(SemverError::empty_segment(pos));
            return std::unexpected(SemverError::unexpected_char(pos, current_char()));
        }
        // In a pre-release "0" is accepted and "01" is not; "01a" passes because it is not all
        // digits.
        if (pos == Position::Pre && segment.size() > 1 && segment[0] == '0' && all_digits(segment))
            return std::unexpected(SemverError::leading_zero(pos));
    } while (eat('.'));
    // The view shares the scanned text's storage, so it must not outlive it.
    return text_.substr(start, pos_ - start);
}

char Cursor::wildcard() {
    const char c = peek();
    if (c != '*' && c != 'x' && c != 'X') return '\0';
    ++pos_;
    return c;
}

} // namespace platform::semver::detail
