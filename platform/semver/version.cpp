/*
 * Parses, prints, orders and hashes versions. Parsing runs one cursor from left to right through
 * three dotted numbers, an optional `-` part and an optional `+` part, and stops at the first
 * error. The order is built in two layers: precedence first, then build metadata, so that versions
 * differing only in metadata still sort in a fixed way.
 */
#include "platform/semver/version.hpp"

#include "platform/semver/cursor.hpp"
#include "platform/semver/identifiers.hpp"

#include <fmt/format.h>

namespace platform::semver {
namespace {

using detail::Cursor;

// A dot must follow the number just read at `pos`.
std::expected<void, SemverError> expect_dot(Cursor& cursor, Position pos) {
    // Tells a text that stops early from one that goes wrong: "1.2" gives an unexpected end at
    // Minor, while "1.2x" gives an unexpected `x` after Minor.
    if (cursor.eat('.')) return {};
    if (cursor.at_end()) return std::unexpected(SemverError::unexpected_end(pos));
    return std::unexpected(SemverError::unexpected_char_after(pos, cursor.current_char()));
}

std::expected<Version, SemverError> parse_version(Cursor& cursor) {
    Version v;
    auto major = cursor.number(Position::Major);
    if (!major) return std::unexpected(major.error());
    if (auto dot = expect_dot(cursor, Position::Major); !dot) return std::unexpected(dot.error());
    auto minor = cursor.number(Position::Minor);
    if (!minor) return std::unexpected(minor.error());
    if (auto dot = expect_dot(cursor, Position::Minor); !dot) return std::unexpected(dot.error());
    auto patch = cursor.number(Position::Patch);
    if (!patch) return std::unexpected(patch.error());
    v.major = *major, v.minor = *minor, v.patch = *patch;

    // Remembers the part read last, so that the trailing character check can name it.
    Position last = Position::Patch;
    if (cursor.eat('-')) {
        auto pre = cursor.identifiers(Position::Pre);
        if (!pre) return std::unexpected(pre.error());
        v.pre = *pre, last = Position::Pre;
    }
    // Tested after `-`, and on its own, so "1.2.3+b" parses with an empty `pre`. The reverse order
    // isn't accepted as two parts.
    if (cursor.eat('+')) {
        auto build = cursor.identifiers(Position::Build);
        if (!build) return std::unexpected(build.error());
        v.build = *build, last = Position::Build;
    }
    // The whole text must be used up; anything left over, a trailing space included, is an error.
    if (!cursor.at_end()) return std::unexpected(SemverError::unexpected_char_after(last, cursor.current_char()));
    return v;
}

} // namespace

std::expected<Version, SemverError> Version::parse(std::string_view text) {
    // Checked up front so that an empty text gets its own message instead of an unexpected end at
    // Major.
    if (text.empty()) return std::unexpected(SemverError::empty());
    Cursor cursor(text);
    return parse_version(cursor);
}

std::string Version::to_string() const {
    std::string text = fmt::format("{}.{}.{}", major, minor, patch);
    if (!pre.empty()) text += "-" + pre;
    if (!build.empty()) text += "+" + build;
    return text;
}

std::strong_ordering compare_precedence(const Version& a, const Version& b) {
    if (auto c = a.major <=> b.major; c != 0) return c;
    if (auto c = a.minor <=> b.minor; c != 0) return c;
    if (auto c = a.patch <=> b.patch; c != 0) return c;
    // Reached only when all three numbers are equal. The empty `pre` of a release ranks above any
    // pre-release there, so 1.0.0-rc.1 < 1.0.0.
    return compare_prerelease(a.pre, b.pre);
}

std::strong_ordering operator<=>(const Version& a, const Version& b) {
    if (auto c = compare_precedence(a, b); c != 0) return c;
    // Keeps the order in step with operator==, which compares `build` too: 1.0.0+a and 1.0.0+b tie
    // on precedence but must not come out equal.
    return compare_build(a.build, b.build);
}

} // namespace platform::semver

std::size_t std::hash<platform::semver::Version>::operator()(const platform::semver::Version& v) const noexcept {
    std::size_t seed = 0;
    // The running seed feeds into each step, so the order of the parts counts and 1.2.3 and 3.2.1
    // normally hash differently. Hash only fields that operator== compares, or equal versions
    // could get different hashes.
    const auto mix = [&seed](std::size_t h) { seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    mix(std::hash<std::uint64_t>{}(v.major));
    mix(std::hash<std::uint64_t>{}(v.minor));
    mix(std::hash<std::uint64_t>{}(v.patch));
    mix(std::hash<std::string>{}(v.pre));
    mix(std::hash<std::string>{}(v.build));
    return seed;
}
