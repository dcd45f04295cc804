/*
 * Decides whether a version lies in the range of one operator, and writes that operator and its
 * numbers back as text. The ordering operators rest on a three-way comparison that stops at the
 * first number the comparator lacks; the exact test adds a pre-release rule, and `>=` and `<=`
 * join the exact test with the strict one. Tilde and caret first pin the leading numbers, then
 * apply a lower bound where one is given.
 */
#include "platform/semver/comparator.hpp"

#include "platform/error/internal_error.hpp"
#include "platform/semver/identifiers.hpp"

#include <fmt/format.h>

namespace platform::semver {
namespace {

std::string_view op_text(Op op) {
    switch (op) {
    case Op::Exact: return "=";
    case Op::Greater: return ">";
    case Op::GreaterEq: return ">=";
    case Op::Less: return "<";
    case Op::LessEq: return "<=";
    case Op::Tilde: return "~";
    case Op::Caret: return "^";
    case Op::Wildcard: return "";
    }
    unreachable("semver operator");
}

// Compares the version with the comparator's numbers as far as they are given; a missing
// number compares equal. Pre-releases compare only when the patch number is given.
std::strong_ordering compare_given(const Comparator& c, const Version& v) {
    if (auto o = v.major <=> c.major; o != 0) return o;
    if (!c.minor) return std::strong_ordering::equal;
    if (auto o = v.minor <=> *c.minor; o != 0) return o;
    if (!c.patch) return std::strong_ordering::equal;
    if (auto o = v.patch <=> *c.patch; o != 0) return o;
    return compare_prerelease(v.pre, c.pre);
}

bool matches_exact(const Comparator& c, const Version& v) {
    // Without a patch number the comparison never reaches the pre-release, so it is tested here:
    // `=1.2` takes 1.2.7 but not 1.2.7-rc.
    return compare_given(c, v) == 0 && (c.patch || v.pre.empty());
}

// `>1.2` lies above every 1.2.x, so equal given numbers are no match when one is missing.
bool matches_greater(const Comparator& c, const Version& v) { return compare_given(c, v) > 0; }
bool matches_less(const Comparator& c, const Version& v) { return compare_given(c, v) < 0; }

bool same_major_minor(const Comparator& c, const Version& v) {
    return v.major == c.major && (!c.minor || v.minor == *c.minor);
}

bool matches_tilde(const Comparator& c, const Version& v) {
    if (!same_major_minor(c, v)) return false;
    // `~1.2.3` takes 1.2.9 but not 1.2.2; `~1.2` has no patch to compare with, so it takes every
    // 1.2.x release but no pre-release.
    return c.patch ? compare_given(c, v) >= 0 : v.pre.empty();
}

bool matches_caret(const Comparator& c, const Version& v) {
    if (v.major != c.major) return false;
    if (!c.minor) return true;
    // Leading zeros move the fixed part to the right: `^1.2.3` takes 1.9.0, `^0.2.3` takes 0.2.9
    // but not 0.3.0, and `^0.0.3` takes only 0.0.3.
    if (c.major == 0 && v.minor != *c.minor) return false;
    if (!c.patch) return v.minor >= *c.minor;
    if (c.major == 0 && *c.minor == 0 && v.patch != *c.patch) return false;
    return compare_given(c, v) >= 0;
}

} // namespace

std::string Comparator::to_string() const {
    std::string text = fmt::format("{}{}", op_text(op), major);
    if (minor) text += fmt::format(".{}", *minor);
    if (minor && patch) text += fmt::format(".{}", *patch);
    if (patch && !pre.empty()) text += "-" + pre;
    // The star stands for the first missing number: 1 alone gives "1.*", 1 and 2 give "1.2.*".
    if (op == Op::Wildcard && !patch) text += ".*";
    return text;
}

bool Comparator::matches(const Version& v) const {
    switch (op) {
    case Op::Exact: return matches_exact(*this, v);
    case Op::Wildcard: return same_major_minor(*this, v);
    case Op::Greater: return matches_greater(*this, v);
    case Op::GreaterEq: return matches_exact(*this, v) || matches_greater(*this, v);
    case Op::Less: return matches_less(*this, v);
    case Op::LessEq: return matches_exact(*this, v) || matches_less(*this, v);
    case Op::Tilde: return matches_tilde(*this, v);
    case Op::Caret: return matches_caret(*this, v);
    }
    unreachable("semver operator");
}

} // namespace platform::semver
