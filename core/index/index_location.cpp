/*
 * Parses the text of an index location into a plain base URL or a template with one placeholder,
 * and expands either into the URL of a path given as segments. A template is tried out with a
 * probe path while it is parsed, so expansion has no error to return and treats a URL that does
 * not parse as an internal error. The parse errors are built on a text whose userinfo was redacted
 * beforehand.
 */
#include "core/index/index_location.hpp"

#include "platform/error/internal_error.hpp"
#include "platform/url/redact.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <optional>

namespace bundra::index {
namespace {

using LocationKind = IndexLocationError::Kind;
using platform::url::ParseErrorKind;
using platform::url::Url;

constexpr std::string_view kPathPlaceholder = "{path}";
constexpr std::string_view kRawPathPlaceholder = "{path_raw}";
// The `%20` is already encoded, so it keeps its length in a path or query, which `parse_template`
// relies on when it cuts the probe off again. In a host it would decode to a space, which the URL
// standard forbids there, so a placeholder in the host is refused.
constexpr std::string_view kProbeSegment = "pr%20obe";

std::string ascii_lower(std::string_view text) {
    std::string lower(text);
    // Taking `unsigned char` matters: `std::tolower` is undefined for the negative values a plain
    // `char` can hold.
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Applied to plain URLs and to the probe of a template alike. The first problem in the order
// scheme, userinfo, fragment is the one reported.
std::optional<IndexLocationError> check_parsed(const Url& url, const std::string& redacted) {
    if (url.scheme() != "http" && url.scheme() != "https")
        return IndexLocationError::unsupported_scheme(redacted, std::string(url.scheme()));
    if (!url.username().empty() || !url.password().empty()) return IndexLocationError(LocationKind::Userinfo, redacted);
    if (url.fragment()) return IndexLocationError(LocationKind::Fragment, redacted);
    return std::nullopt;
}

// `/idx` and `/idx/` both become `/idx/`; `/` stays; a doubled final `/` stays doubled.
void end_path_with_slash(Url& url) {
    url.pop_if_empty_segment();
    url.push_segment("");
}

std::expected<IndexLocation, IndexLocationError> parse_plain(std::string_view text, const std::string& redacted) {
    if (text.find('%') != std::string_view::npos) {
        const std::string lower = ascii_lower(text);
        if (lower.find("%7bpath%7d") != std::string::npos || lower.find("%7bpath_raw%7d") != std::string::npos)
            return std::unexpected(IndexLocationError(LocationKind::PreEncodedPlaceholder, redacted));
    }
    auto parsed = Url::parse(text);
    if (!parsed) {
        // `host/idx` has no scheme and ends here, whereas `localhost:8080/idx` parses with the
        // scheme `localhost` and is refused by `check_parsed`.
        if (parsed.error().kind() == ParseErrorKind::RelativeUrlWithoutBase)
            return std::unexpected(IndexLocationError(LocationKind::RelativeUrl, redacted));
        return std::unexpected(
            IndexLocationError::with_parse_error(LocationKind::InvalidUrl, redacted, parsed.error()));
    }
    if (auto refused = check_parsed(*parsed, redacted)) return std::unexpected(std::move(*refused));
    end_path_with_slash(*parsed);
    return IndexLocation(std::move(*parsed));
}

// The exact names were accepted before this is called, so a hint is given only for a difference in
// case, such as `{Path}`.
std::string placeholder_hint(std::string_view name) {
    if (name.size() == 4 && ascii_lower(name) == "path") return " (did you mean `{path}`?)";
    if (name.size() == 8 && ascii_lower(name) == "path_raw") return " (did you mean `{path_raw}`?)";
    return {};
}

struct Placeholders {
    std::size_t count = 0;
    bool raw_path = false;
};

// Walks the braces from the left; the first problem met is the one reported.
std::expected<Placeholders, IndexLocationError> validate_placeholders(std::string_view text,
                                                                      const std::string& redacted) {
    Placeholders found;
    std::size_t at = 0;
    // In `a{path}b` the brace is found at 1 and its partner at 6, the name is the 4 characters
    // from 2, and the search resumes at 7.
    while ((at = text.find_first_of("{}", at)) != std::string_view::npos) {
        if (text[at] == '}') return std::unexpected(IndexLocationError(LocationKind::StrayBrace, redacted));
        const std::size_t close = text.find_first_of("{}", at + 1);
        // The next brace of either kind must be a closing one, which rules out nested and unclosed
        // placeholders.
        if (close == std::string_view::npos || text[close] == '{')
            return std::unexpected(IndexLocationError(LocationKind::StrayBrace, redacted));
        const std::string_view name = text.substr(at + 1, close - at - 1);
        if (name != "path" && name != "path_raw") {
            return std::unexpected(
                IndexLocationError::unknown_placeholder(redacted, fmt::format("{{{}}}", name), placeholder_hint(name)));
        }
        ++found.count;
        found.raw_path = name == "path_raw";
        at = close + 1;
    }
    // `raw_path` holds the kind of the last placeholder met, so it is meaningful only because
    // exactly one is demanded.
    if (found.count != 1) return std::unexpected(IndexLocationError::placeholder_count(redacted, found.count));
    return found;
}

std::expected<IndexLocation, IndexLocationError> parse_template(std::string_view text, const std::string& redacted) {
    auto placeholders = validate_placeholders(text, redacted);
    if (!placeholders) return std::unexpected(std::move(placeholders.error()));
    // Looked for in the raw text before parsing, so a `#` is reported as a fragment even if the
    // template would not parse either.
    if (text.find('#') != std::string_view::npos)
        return std::unexpected(IndexLocationError(LocationKind::Fragment, redacted));

    const std::string_view placeholder = placeholders->raw_path ? kRawPathPlaceholder : kPathPlaceholder;
    const std::size_t at = text.find(placeholder);
    if (at == std::string_view::npos)
        throw platform::InternalError("BUG: validate_placeholders guarantees exactly one placeholder");
    IndexLocation::Template parts{std::string(text.substr(0, at)), std::string(text.substr(at + placeholder.size())),
                                  placeholders->raw_path};

    const std::string separator = parts.raw_path ? "/" : "%2F";
    auto probe = Url::parse(parts.prefix + std::string(kProbeSegment) + separator + "probe" + parts.suffix);
    if (!probe) {
        if (probe.error().kind() == ParseErrorKind::RelativeUrlWithoutBase)
            return std::unexpected(IndexLocationError(LocationKind::RelativeTemplate, redacted));
        return std::unexpected(
            IndexLocationError::with_parse_error(LocationKind::InvalidTemplate, redacted, probe.error()));
    }
    if (auto refused = check_parsed(*probe, redacted)) return std::unexpected(std::move(*refused));

    auto normal = Url::parse(parts.prefix + std::string(kProbeSegment));
    if (!normal) throw platform::InternalError("BUG: the prefix of a validated template followed by the probe parses");
    std::string prefix = normal->href();
    prefix.resize(prefix.size() - kProbeSegment.size());
    parts.prefix = std::move(prefix);
    return IndexLocation(std::move(parts));
}

bool is_unreserved(unsigned char c) { return std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~'; }

// Works byte by byte, so `a/b` becomes `a%2Fb` and a multi-byte character becomes one escape for
// each byte. A slash inside a segment thus cannot be taken for a separator between segments.
std::string encode_template_segment(std::string_view segment) {
    std::string out;
    out.reserve(segment.size());
    for (const char ch : segment) {
        const auto c = static_cast<unsigned char>(ch);
        if (is_unreserved(c)) {
            out += ch;
        } else {
            out += fmt::format("%{:02X}", c);
        }
    }
    return out;
}

} // namespace

std::string IndexLocation::text() const {
    if (const Url* url = plain_url()) return url->href();
    const Template& parts = std::get<Template>(form_);
    return parts.prefix + std::string(parts.raw_path ? kRawPathPlaceholder : kPathPlaceholder) + parts.suffix;
}

std::expected<IndexLocation, IndexLocationError> parse_index_location(std::string_view text) {
    const std::string redacted = platform::url::redact_url_userinfo(text);
    // A single brace anywhere selects the template branch, so a stray one is reported and never
    // becomes part of a plain URL.
    if (text.find_first_of("{}") == std::string_view::npos) return parse_plain(text, redacted);
    return parse_template(text, redacted);
}

Url index_location_url(const IndexLocation& location, std::span<const std::string_view> segments) {
    if (const Url* base = location.plain_url()) {
        Url url = *base;
        // The stored base ends in a slash, that is, in an empty segment; dropping it makes `/idx/`
        // and `a` give `/idx/a`, not `/idx//a`.
        url.pop_if_empty_segment();
        for (const std::string_view segment : segments)
            url.push_segment(segment);
        return url;
    }
    const IndexLocation::Template& parts = *location.template_parts();
    std::string expanded = parts.prefix;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        // For the segments `p`, `n` and `versions.json`, `{path_raw}` expands to
        // `p/n/versions.json` and `{path}` to `p%2Fn%2Fversions.json`, which stays a single path
        // segment or query value.
        if (i > 0) expanded += parts.raw_path ? "/" : "%2F";
        expanded += encode_template_segment(segments[i]);
    }
    expanded += parts.suffix;
    auto url = Url::parse(expanded);
    if (!url) throw platform::InternalError("BUG: a validated index URL template expands to a valid URL");
    return std::move(*url);
}

Url index_location_join(const IndexLocation& location, std::string_view file_name) {
    // The name is one segment, so in a template a slash within it is encoded even for
    // `{path_raw}`.
    const std::string_view segments[] = {file_name};
    return index_location_url(location, segments);
}

} // namespace bundra::index
