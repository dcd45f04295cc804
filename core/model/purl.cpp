/*
 * Recognises and checks `pkg:bundra/<publisher>/<name>` texts. `parse_bundra_purl` tests the
 * prefix, then the number of segments, then the segments themselves, so a text without the prefix
 * gives an empty optional while a malformed one gives a `PurlError`. Segments that fail as written
 * are tried again after normalisation, to tell a text that only needs rewriting from one that
 * cannot be repaired that way.
 */
#include "core/model/purl.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace bundra::model {
namespace {

// Kept apart from `pkg` because only those three letters are compared without regard to case:
// `PKG:bundra/` matches, `pkg:Bundra/` does not.
constexpr std::string_view purl_prefix_tail = ":bundra/";
constexpr std::size_t purl_prefix_length = 11; // "pkg:bundra/"

bool is_lower_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool has_purl_prefix(std::string_view text) {
    // Keeps the indexing below in range and ensures that the 11 bytes `parse_bundra_purl` cuts off
    // are there.
    if (text.size() <= 10) return false;
    if (ascii_lower(text[0]) != 'p' || ascii_lower(text[1]) != 'k' || ascii_lower(text[2]) != 'g') return false;
    return text.substr(3, purl_prefix_tail.size()) == purl_prefix_tail;
}

} // namespace

PurlError PurlError::wrong_shape(std::string purl, std::size_t segments) {
    PurlError error(Kind::WrongShape, std::move(purl));
    error.segments_ = segments;
    return error;
}

PurlError PurlError::invalid_publisher(std::string purl, std::string publisher) {
    PurlError error(Kind::InvalidPublisher, std::move(purl));
    error.publisher_ = std::move(publisher);
    return error;
}

PurlError PurlError::invalid_name(std::string purl, std::string name) {
    PurlError error(Kind::InvalidName, std::move(purl));
    error.name_ = std::move(name);
    return error;
}

PurlError PurlError::not_normalized(std::string purl, std::string norm_publisher, std::string norm_name) {
    PurlError error(Kind::NotNormalized, std::move(purl));
    error.publisher_ = std::move(norm_publisher);
    error.name_ = std::move(norm_name);
    return error;
}

std::string PurlError::message() const {
    switch (kind_) {
    case Kind::WrongShape:
        return fmt::format("`{}` is not a valid `pkg:bundra` PURL: expected exactly two `/`-separated segments after "
                           "`pkg:bundra/`, found {}",
                           purl_, segments_);
    case Kind::InvalidPublisher:
        return fmt::format("`{}` is not a valid `pkg:bundra` PURL: publisher segment `{}` is not a valid `pkg:bundra` "
                           "field (3-50 ASCII alphanumeric chars, with single ` ` or `-` separators between words)",
                           purl_, publisher_);
    case Kind::InvalidName:
        return fmt::format("`{}` is not a valid `pkg:bundra` PURL: name segment `{}` is not a valid `pkg:bundra` field "
                           "(3-50 ASCII alphanumeric chars, with single ` `, `-`, or `.` separators between words)",
                           purl_, name_);
    case Kind::NotNormalized:
        return fmt::format("`{}` is not a valid `pkg:bundra` PURL, but can be normalized to `pkg:bundra/{}/{}`", purl_,
                           publisher_, name_);
    }
    // Reached only if `kind_` holds none of the enumerators.
    return "invalid `pkg:bundra` PURL";
}

bool purl_segment_is_valid(std::string_view segment, bool allow_dot) {
    if (segment.size() < 3 || segment.size() > 50) return false;
    if (!is_lower_alnum(segment.front()) || !is_lower_alnum(segment.back())) return false;
    for (std::size_t i = 1; i + 1 < segment.size(); ++i) {
        const char c = segment[i];
        if (is_lower_alnum(c)) continue;
        const bool separator = c == '-' || (allow_dot && c == '.');
        // A separator must follow a letter or digit, so `a--b` fails at the second `-`. The last
        // character was checked above, so a separator cannot end the segment either.
        if (!separator || !is_lower_alnum(segment[i - 1])) return false;
    }
    return true;
}

// The length does not change, and bytes outside ASCII stay and then fail the validity check. `Acme
// Labs` becomes `acme-labs`.
std::string normalize_purl_segment(std::string_view segment) {
    std::string out;
    out.reserve(segment.size());
    for (const char c : segment)
        out += c == ' ' ? '-' : ascii_lower(c);
    return out;
}

bool normalized_segment_is_valid(std::string_view segment, bool allow_dot) {
    return purl_segment_is_valid(normalize_purl_segment(segment), allow_dot);
}

std::expected<std::optional<BundraPurl>, PurlError> parse_bundra_purl(std::string_view text) {
    if (!has_purl_prefix(text)) return std::nullopt;
    const std::string_view rest = text.substr(purl_prefix_length);
    // Empty segments count too: `pkg:bundra/` alone gives 1, `pkg:bundra/acme/` gives 2 and fails
    // later on its empty name, `pkg:bundra/a/b/c` gives 3.
    const auto pieces = static_cast<std::size_t>(std::count(rest.begin(), rest.end(), '/')) + 1;
    if (pieces != 2) return std::unexpected(PurlError::wrong_shape(std::string(text), pieces));
    const std::string_view publisher = rest.substr(0, rest.find('/'));
    const std::string_view name = rest.substr(rest.find('/') + 1);
    // The result holds views into `text`, so the caller must keep that buffer alive.
    if (purl_segment_is_valid(publisher, false) && purl_segment_is_valid(name, true))
        return BundraPurl{publisher, name};
    // Both segments must be repairable, since the error offers the whole rewritten URL: `Acme
    // Labs/My.Tool` yields `acme-labs/my.tool`.
    if (normalized_segment_is_valid(name, true) && normalized_segment_is_valid(publisher, false))
        return std::unexpected(PurlError::not_normalized(std::string(text), normalize_purl_segment(publisher),
                                                         normalize_purl_segment(name)));
    // Two valid segments have already returned above, so a valid publisher here means that the
    // name is at fault.
    if (purl_segment_is_valid(publisher, false))
        return std::unexpected(PurlError::invalid_name(std::string(text), std::string(name)));
    return std::unexpected(PurlError::invalid_publisher(std::string(text), std::string(publisher)));
}

} // namespace bundra::model
