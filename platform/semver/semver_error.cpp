/*
 * Renders a stored parse failure as one line of English. message() first turns the position into a
 * noun phrase, then picks a sentence by kind. Kinds about an offending character put it through
 * quote_char, while the wildcard kind prints its character bare in parentheses.
 */
#include "platform/semver/semver_error.hpp"

#include "platform/error/internal_error.hpp"
#include "platform/text/debug_quote.hpp"

#include <fmt/format.h>

namespace platform::semver {
namespace {

std::string_view position_name(Position pos) {
    switch (pos) {
    case Position::Major: return "major version number";
    case Position::Minor: return "minor version number";
    case Position::Patch: return "patch version number";
    case Position::Pre: return "pre-release identifier";
    case Position::Build: return "build metadata";
    }
    unreachable("semver position");
}

// A character in single quotes, escaped the way debug output shows text.
std::string quote_char(const std::string& character) {
    std::string inner = text::debug_quote(character);
    // Drops the enclosing double quotes that debug_quote adds, so its result must hold at least
    // those two characters: substr(1, ...) throws on an empty string.
    inner = inner.substr(1, inner.size() - 2);
    // Debug output escapes the double quote and leaves the single one alone. Inside single quotes
    // it must be the other way round, so these two characters are spelled out by hand.
    if (inner == "\\\"") return "'\"'";
    if (inner == "'") return "'\\''";
    return "'" + inner + "'";
}

} // namespace

std::string SemverError::message() const {
    // Looked up before the switch, so even kinds whose sentence ignores the position need a valid
    // enumerator here.
    const std::string_view pos = position_name(position_);
    switch (kind_) {
    case Kind::Empty: return "empty string, expected a semver version";
    case Kind::UnexpectedEnd: return fmt::format("unexpected end of input while parsing {}", pos);
    case Kind::LeadingZero: return fmt::format("invalid leading zero in {}", pos);
    case Kind::Overflow: return fmt::format("value of {} exceeds u64::MAX", pos);
    case Kind::EmptySegment: return fmt::format("empty identifier segment in {}", pos);
    case Kind::UnexpectedChar:
        return fmt::format("unexpected character {} while parsing {}", quote_char(character_), pos);
    case Kind::UnexpectedCharAfter: return fmt::format("unexpected character {} after {}", quote_char(character_), pos);
    case Kind::ExpectedCommaFound: return fmt::format("expected comma after {}, found {}", pos, quote_char(character_));
    case Kind::WildcardNotTheOnlyComparator:
        return fmt::format("wildcard req ({}) must be the only comparator in the version req", character_);
    case Kind::UnexpectedAfterWildcard: return "unexpected character after wildcard in version req";
    }
    unreachable("semver error kind");
}

} // namespace platform::semver
