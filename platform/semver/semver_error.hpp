/*
 * Carries the reason a version or requirement text was refused, as a kind, a position and the
 * offending character. The constructor is private, so an error is built through the named
 * factories, each of which fills in just what its kind needs. Callers can branch on kind() or show
 * message(), which is put together on demand.
 */
#pragma once

#include "platform/error/error.hpp"

#include <string>

namespace platform::semver {

// The part of a version text the parser was reading when it failed.
enum class Position { Major, Minor, Patch, Pre, Build };

// The failure of parsing a version or a version requirement. Immutable once built.
class SemverError final : public Error {
public:
    // A new kind needs a factory here and a case in message(), whose switch ends in unreachable().
    enum class Kind {
        Empty,
        UnexpectedEnd,
        LeadingZero,
        Overflow,
        EmptySegment,
        UnexpectedChar,
        UnexpectedCharAfter,
        ExpectedCommaFound,
        WildcardNotTheOnlyComparator,
        UnexpectedAfterWildcard,
    };

    // Major is a filler here: the sentence for this kind doesn't mention a position. The two
    // wildcard factories do the same.
    static SemverError empty() { return SemverError(Kind::Empty, Position::Major, {}); }
    static SemverError unexpected_end(Position pos) { return SemverError(Kind::UnexpectedEnd, pos, {}); }
    static SemverError leading_zero(Position pos) { return SemverError(Kind::LeadingZero, pos, {}); }
    static SemverError overflow(Position pos) { return SemverError(Kind::Overflow, pos, {}); }
    static SemverError empty_segment(Position pos) { return SemverError(Kind::EmptySegment, pos, {}); }
    // `character` is the UTF-8 text of the one offending character.
    static SemverError unexpected_char(Position pos, std::string character) {
        return SemverError(Kind::UnexpectedChar, pos, std::move(character));
    }
    // Differs from unexpected_char in what was finished: here the part at `pos` was read whole and
    // the character follows it, as `x` does in "1.2.3x".
    static SemverError unexpected_char_after(Position pos, std::string character) {
        return SemverError(Kind::UnexpectedCharAfter, pos, std::move(character));
    }
    static SemverError expected_comma_found(Position pos, std::string character) {
        return SemverError(Kind::ExpectedCommaFound, pos, std::move(character));
    }
    static SemverError wildcard_not_the_only_comparator(char wildcard) {
        return SemverError(Kind::WildcardNotTheOnlyComparator, Position::Major, std::string(1, wildcard));
    }
    static SemverError unexpected_after_wildcard() {
        return SemverError(Kind::UnexpectedAfterWildcard, Position::Major, {});
    }

    Kind kind() const { return kind_; }
    Position position() const { return position_; }
    const std::string& character() const { return character_; }
    std::string message() const override;

private:
    SemverError(Kind kind, Position position, std::string character)
        : kind_(kind), position_(position), character_(std::move(character)) {}

    Kind kind_;
    Position position_;
    // Empty for kinds that have no offending character; for the wildcard kind it holds the
    // wildcard as written.
    std::string character_;
};

} // namespace platform::semver
