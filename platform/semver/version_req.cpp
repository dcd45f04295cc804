#include "platform/semver/version_req.hpp"

#include "platform/semver/cursor.hpp"

#include <algorithm>

namespace platform::semver {
namespace {

using detail::Cursor;

Op parse_op(Cursor& cursor, bool& explicit_op) {
    explicit_op = true;
    if (cursor.eat('=')) return Op::Exact;
    if (cursor.eat('>')) return cursor.eat('=') ? Op::GreaterEq : Op::Greater;
    if (cursor.eat('<')) return cursor.eat('=') ? Op::LessEq : Op::Less;
    if (cursor.eat('~')) return Op::Tilde;
    if (cursor.eat('^')) return Op::Caret;
    explicit_op = false;
    return Op::Caret;
}

// A comparator as its numbers are read: whether its operator was written, and whether a wildcard
// was met.
struct ComparatorInProgress {
    Comparator& comparator;
    bool explicit_op = false;
    bool seen_wildcard = false;
};

// The minor or patch number after a dot, or none for a wildcard. A wildcard without an
// explicit operator makes the comparator a wildcard comparator.
std::expected<std::optional<std::uint64_t>, SemverError> parse_component(Cursor& cursor, Position pos,
                                                                         ComparatorInProgress& state) {
    if (cursor.wildcard() != '\0') {
        state.seen_wildcard = true;
        if (!state.explicit_op) state.comparator.op = Op::Wildcard;
        return std::nullopt;
    }
    if (state.seen_wildcard) return std::unexpected(SemverError::unexpected_after_wildcard());
    auto number = cursor.number(pos);
    if (!number) return std::unexpected(number.error());
    return *number;
}

// The pre-release and build parts, allowed only after a full version. Build metadata does not
// take part in matching and is dropped.
std::expected<void, SemverError> parse_suffixes(Cursor& cursor, Comparator& c, Position& pos) {
    if (!c.patch) return {};
    if (cursor.eat('-')) {
        pos = Position::Pre;
        auto pre = cursor.identifiers(pos);
        if (!pre) return std::unexpected(pre.error());
        c.pre = *pre;
    }
    if (cursor.eat('+')) {
        pos = Position::Build;
        auto build = cursor.identifiers(pos);
        if (!build) return std::unexpected(build.error());
    }
    return {};
}

// One comparator; `pos` ends as the part read last, for the message about what follows.
std::expected<Comparator, SemverError> parse_comparator(Cursor& cursor, Position& pos) {
    Comparator c;
    ComparatorInProgress state{c};
    c.op = parse_op(cursor, state.explicit_op);
    cursor.skip_spaces();
    pos = Position::Major;
    auto major = cursor.number(pos);
    if (!major) return std::unexpected(major.error());
    c.major = *major;
    for (auto [slot, part] : {std::pair{&c.minor, Position::Minor}, std::pair{&c.patch, Position::Patch}}) {
        if (!cursor.eat('.')) break;
        pos = part;
        auto value = parse_component(cursor, pos, state);
        if (!value) return std::unexpected(value.error());
        *slot = *value;
    }
    if (auto suffixes = parse_suffixes(cursor, c, pos); !suffixes) return std::unexpected(suffixes.error());
    cursor.skip_spaces();
    return c;
}

// A comparator that fails to parse because it is a lone wildcard among others gets the more
// helpful message.
SemverError refine_error(SemverError error, std::string_view rest) {
    Cursor probe(rest);
    const char wildcard = probe.wildcard();
    if (wildcard == '\0') return error;
    probe.skip_spaces();
    if (probe.at_end() || probe.peek() == ',') return SemverError::wildcard_not_the_only_comparator(wildcard);
    return error;
}

// The requirement that is a wildcard alone, or none when the text is something else.
std::optional<std::expected<VersionReq, SemverError>> parse_lone_wildcard(Cursor cursor) {
    const char wildcard = cursor.wildcard();
    if (wildcard == '\0') return std::nullopt;
    cursor.skip_spaces();
    if (cursor.at_end()) return VersionReq{};
    if (cursor.peek() == ',') return std::unexpected(SemverError::wildcard_not_the_only_comparator(wildcard));
    return std::unexpected(SemverError::unexpected_after_wildcard());
}

} // namespace

std::expected<VersionReq, SemverError> VersionReq::parse(std::string_view text) {
    Cursor cursor(text);
    cursor.skip_spaces();
    if (auto lone = parse_lone_wildcard(cursor)) return std::move(*lone);
    VersionReq req;
    while (true) {
        const std::string_view rest = cursor.rest();
        Position pos = Position::Major;
        auto comparator = parse_comparator(cursor, pos);
        if (!comparator) return std::unexpected(refine_error(comparator.error(), rest));
        req.comparators.push_back(std::move(*comparator));
        if (cursor.at_end()) return req;
        if (!cursor.eat(',')) return std::unexpected(SemverError::expected_comma_found(pos, cursor.current_char()));
        cursor.skip_spaces();
    }
}

std::string VersionReq::to_string() const {
    if (comparators.empty()) return "*";
    std::string text;
    for (const Comparator& c : comparators) {
        if (!text.empty()) text += ", ";
        text += c.to_string();
    }
    return text;
}

bool VersionReq::matches(const Version& version) const {
    const auto match = [&](const Comparator& c) { return c.matches(version); };
    if (!std::ranges::all_of(comparators, match)) return false;
    if (version.pre.empty()) return true;
    return std::ranges::any_of(comparators, [&](const Comparator& c) {
        return c.major == version.major && c.minor == version.minor && c.patch == version.patch && !c.pre.empty();
    });
}

} // namespace platform::semver
