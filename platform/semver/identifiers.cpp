/*
 * Orders dot-separated pre-release and build texts. Both go through one loop that splits an
 * identifier off each side and stops at the first difference; numeric identifiers compare by
 * value, others byte by byte. The two kinds of text differ only in how an empty one ranks.
 */
#include "platform/semver/identifiers.hpp"

namespace platform::semver {
namespace {

bool is_numeric(std::string_view id) {
    for (char c : id)
        if (c < '0' || c > '9') return false;
    return !id.empty();
}

std::string_view strip_leading_zeros(std::string_view digits) {
    const auto first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view{} : digits.substr(first);
}

// Numbers of any length: a longer digit string (without leading zeros) is larger.
std::strong_ordering compare_numeric(std::string_view a, std::string_view b) {
    const std::string_view x = strip_leading_zeros(a), y = strip_leading_zeros(b);
    if (x.size() != y.size()) return x.size() <=> y.size();
    if (auto c = x.compare(y); c != 0) return c <=> 0;
    // Equal values can differ only in leading zeros, and more of them rank higher: "01" is above
    // "1", so only identical digit strings compare equal.
    return a.size() <=> b.size();
}

std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
    const bool a_numeric = is_numeric(a), b_numeric = is_numeric(b);
    if (a_numeric && b_numeric) return compare_numeric(a, b);
    if (a_numeric != b_numeric) return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

std::string_view next_identifier(std::string_view& rest) {
    const auto dot = rest.find('.');
    const std::string_view id = rest.substr(0, dot);
    rest = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1);
    return id;
}

std::strong_ordering compare_identifier_lists(std::string_view a, std::string_view b) {
    while (!a.empty() && !b.empty()) {
        if (auto c = compare_identifier(next_identifier(a), next_identifier(b)); c != 0) return c;
    }
    // When the shared identifiers are all equal, the list with some left over is larger: "rc.1" is
    // above "rc".
    return !a.empty() <=> !b.empty();
}

} // namespace

std::strong_ordering compare_prerelease(std::string_view a, std::string_view b) {
    // An empty text means a finished release, which ranks above its pre-releases; this works
    // because true compares greater than false.
    if (a.empty() || b.empty()) return a.empty() <=> b.empty();
    return compare_identifier_lists(a, b);
}

std::strong_ordering compare_build(std::string_view a, std::string_view b) { return compare_identifier_lists(a, b); }

} // namespace platform::semver
