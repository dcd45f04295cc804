/*
 * Parses a URL in one pass from left to right, with `pos_` as the shared cursor and `url_` as the
 * result being built. The scheme, or its absence, chooses a route: file, authority, relative to
 * the base, or opaque path. Each route ends in the path, query and fragment steps, which start
 * where the previous step left the cursor. Helpers therefore depend on order: scheme and
 * `special_` must be set first, because they decide which characters separate and which encode set
 * applies. Failures come back through Step, and parse then discards the partial URL.
 */
#include "platform/url/url_parser.hpp"

#include "platform/text/ascii.hpp"
#include "platform/text/utf8.hpp"
#include "platform/url/percent_encoding.hpp"
#include "platform/url/scheme.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace platform::url {
namespace {

bool is_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }
char to_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string remove_tabs_and_newlines(std::string_view input) {
    // Three searches of the whole text: far cheaper than a test per byte.
    if (input.find('\t') == std::string_view::npos && input.find('\n') == std::string_view::npos &&
        input.find('\r') == std::string_view::npos)
        return std::string(input);
    std::string out;
    out.reserve(input.size());
    for (const char c : input)
        if (!is_tab_or_newline(c)) out += c;
    return out;
}

// Leading and trailing C0 controls and spaces go, tabs and newlines anywhere; foreign bytes
// that are not UTF-8 read as U+FFFD, as a decoder would hand them over.
std::string preprocess(std::string_view input) {
    std::size_t begin = 0, end = input.size();
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and be
    // trimmed as controls.
    while (begin < end && static_cast<unsigned char>(input[begin]) <= 0x20)
        ++begin;
    while (end > begin && static_cast<unsigned char>(input[end - 1]) <= 0x20)
        --end;
    std::string out = remove_tabs_and_newlines(input.substr(begin, end - begin));
    // Checked after the removal, since a tab or newline may have split a multi-byte character.
    if (!text::is_valid_utf8(out)) out = text::to_utf8_lossy(out);
    return out;
}

// `lower` must already be lower-case; only `text` is folded.
bool equals_ignoring_case(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (to_lower(text[i]) != lower[i]) return false;
    return true;
}

// `%` is not in the path set, so an escaped dot reaches this test unchanged after encoding.
bool is_single_dot(std::string_view s) { return s == "." || equals_ignoring_case(s, "%2e"); }

bool is_double_dot(std::string_view s) {
    return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
           equals_ignoring_case(s, "%2e%2e");
}

bool is_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && text::is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
bool is_normalized_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && text::is_ascii_alpha(s[0]) && s[1] == ':';
}

// The letter must be a whole segment: `C|/x` passes, `C|x` does not.
bool starts_with_windows_drive_letter(std::string_view s) {
    if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
    return s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

} // namespace

std::expected<Url, ParseError> UrlParser::parse(std::string_view input, const Url* base) {
    if (input.size() > std::numeric_limits<std::uint32_t>::max())
        return std::unexpected(ParseError(ParseErrorKind::Overflow));
    UrlParser parser(preprocess(input), base);
    if (auto step = parser.run(); !step) return std::unexpected(ParseError(step.error()));
    return std::move(parser.url_);
}

// The path is copied before `url` is moved from, so it may point into the URL's own text. The
// whole URL moves in because the path steps read its scheme, host and `special_`. They append
// segments, so the old list is cleared first. No step here can fail, so `url` gets its value back.
void UrlParser::replace_path(Url& url, std::string_view path) {
    UrlParser parser(remove_tabs_and_newlines(path), nullptr);
    parser.url_ = std::move(url);
    parser.url_.path_.clear();
    parser.path_start(true);
    url = std::move(parser.url_);
}

UrlParser::Step UrlParser::run() {
    if (take_scheme()) return after_scheme();
    pos_ = 0;
    return without_scheme();
}

bool UrlParser::take_scheme() {
    if (in_.empty() || !text::is_ascii_alpha(in_[0])) return false;
    std::size_t end = 1;
    while (end < in_.size() && (text::is_ascii_alpha(in_[end]) || text::is_ascii_digit(in_[end]) || in_[end] == '+' ||
                                in_[end] == '-' || in_[end] == '.'))
        ++end;
    // Nothing has been stored up to here, so a text without a scheme leaves `url_` untouched for
    // without_scheme.
    if (end >= in_.size() || in_[end] != ':') return false;
    for (std::size_t i = 0; i < end; ++i)
        url_.scheme_ += to_lower(in_[i]);
    url_.special_ = is_special_scheme(url_.scheme_);
    pos_ = end + 1;
    return true;
}

UrlParser::Step UrlParser::after_scheme() {
    if (url_.scheme_ == "file") return file();
    if (url_.special_) {
        const bool same_scheme_base = base_ && base_->scheme_ == url_.scheme_;
        // `http:x` against an http base is a relative reference; against an https base, or none,
        // `x` is the host.
        if (same_scheme_base && !rest().starts_with("//")) return relative();
        return authority_after_slashes();
    }
    if (at('/')) {
        ++pos_;
        if (at('/')) {
            ++pos_;
            return authority();
        }
        // The cursor is already past the first slash, as path expects; `s:/a` gives the single
        // segment `a`.
        path();
        query_and_fragment();
        return {};
    }
    opaque_path();
    query_and_fragment();
    return {};
}

UrlParser::Step UrlParser::without_scheme() {
    if (!base_) return std::unexpected(ParseErrorKind::RelativeUrlWithoutBase);
    if (base_->opaque_) {
        // An opaque path has no segments to resolve against, so just a fragment can be replaced;
        // path and query are copied.
        if (!at('#')) return std::unexpected(ParseErrorKind::RelativeUrlWithCannotBeABaseBase);
        url_.scheme_ = base_->scheme_;
        url_.special_ = base_->special_;
        url_.opaque_ = true;
        url_.opaque_path_ = base_->opaque_path_;
        url_.query_ = base_->query_;
        query_and_fragment();
        return {};
    }
    if (base_->scheme_ == "file") {
        url_.scheme_ = "file";
        url_.special_ = true;
        return file();
    }
    url_.scheme_ = base_->scheme_;
    url_.special_ = base_->special_;
    return relative();
}

UrlParser::Step UrlParser::relative() {
    if (at_separator()) {
        ++pos_;
        return relative_slash();
    }
    copy_authority_from_base();
    if (continue_from_base_path()) return {};
    // The base's last segment gives way to the new path: `c` against `/a/b` leaves `a` and then
    // appends `c`, giving `/a/c`.
    shorten_path();
    path();
    query_and_fragment();
    return {};
}

UrlParser::Step UrlParser::relative_slash() {
    if (url_.special_ && at_slash_or_backslash()) return authority_after_slashes();
    if (at('/')) {
        ++pos_;
        return authority();
    }
    // One slash keeps the base's authority but not its path: the segment list is still empty here.
    copy_authority_from_base();
    path();
    query_and_fragment();
    return {};
}

void UrlParser::copy_authority_from_base() {
    url_.username_ = base_->username_;
    url_.password_ = base_->password_;
    url_.host_ = base_->host_;
    url_.port_ = base_->port_;
}

// Copies the base's path and query, and finishes the URL when the input has no path of its own:
// `?x` replaces the query, `#f` or an empty input keeps it. The base's fragment is not taken over.
// On false the copied path remains, for the caller to shorten or clear.
bool UrlParser::continue_from_base_path() {
    url_.path_ = base_->path_;
    url_.query_ = base_->query_;
    if (!at_end() && !at('?') && !at('#')) {
        url_.query_.reset();
        return false;
    }
    query_and_fragment();
    return true;
}

UrlParser::Step UrlParser::authority_after_slashes() {
    while (at_slash_or_backslash())
        ++pos_;
    return authority();
}

UrlParser::Step UrlParser::authority() {
    std::size_t end = pos_;
    while (end < in_.size() && in_[end] != '/' && in_[end] != '?' && in_[end] != '#' &&
           !(url_.special_ && in_[end] == '\\'))
        ++end;
    const std::string_view text = std::string_view(in_).substr(pos_, end - pos_);
    std::string_view host_port = text;
    // The last `@` ends the user information and the first colon splits it: `u:p@x@h` gives user
    // `u`, password `p%40x` and host `h`.
    if (const std::size_t at_sign = text.rfind('@'); at_sign != std::string_view::npos) {
        const std::string_view userinfo = text.substr(0, at_sign);
        const std::size_t colon = userinfo.find(':');
        url_.username_ = percent_encode(userinfo.substr(0, colon), EncodeSet::Userinfo);
        if (colon != std::string_view::npos)
            url_.password_ = percent_encode(userinfo.substr(colon + 1), EncodeSet::Userinfo);
        host_port = text.substr(at_sign + 1);
        // User information without a host is refused, for non-special schemes too.
        if (host_port.empty()) return std::unexpected(ParseErrorKind::EmptyHost);
    }
    if (auto step = host_and_port(host_port); !step) return step;
    pos_ = end;
    path_start();
    query_and_fragment();
    return {};
}

UrlParser::Step UrlParser::host_and_port(std::string_view text) {
    bool inside_brackets = false;
    std::size_t colon = std::string_view::npos;
    for (std::size_t i = 0; i < text.size() && colon == std::string_view::npos; ++i) {
        if (text[i] == '[') inside_brackets = true;
        if (text[i] == ']') inside_brackets = false;
        // Colons within brackets belong to an IPv6 address: in `[::1]:80` the one at index 5 is
        // found.
        if (text[i] == ':' && !inside_brackets) colon = i;
    }
    const std::string_view host_text = text.substr(0, colon);
    if (host_text.empty() && (colon != std::string_view::npos || url_.special_))
        return std::unexpected(ParseErrorKind::EmptyHost);
    auto host = parse_host(host_text, url_.special_);
    if (!host) return std::unexpected(host.error());
    url_.host_ = std::move(*host);
    if (colon == std::string_view::npos) return {};
    return port(text.substr(colon + 1));
}

UrlParser::Step UrlParser::port(std::string_view digits) {
    std::uint32_t value = 0;
    for (const char c : digits) {
        if (!text::is_ascii_digit(c)) return std::unexpected(ParseErrorKind::InvalidPort);
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        // Testing after every digit keeps the value below 655360, so a long run of digits cannot
        // overflow it.
        if (value > 65535) return std::unexpected(ParseErrorKind::InvalidPort);
    }
    if (digits.empty() || default_port(url_.scheme_) == value) return {};
    url_.port_ = static_cast<std::uint16_t>(value);
    return {};
}

UrlParser::Step UrlParser::file() {
    url_.scheme_ = "file";
    url_.special_ = true;
    url_.host_ = Host{};
    if (at_slash_or_backslash()) {
        ++pos_;
        return file_slash();
    }
    if (base_ && base_->scheme_ == "file") {
        url_.host_ = base_->host_;
        if (continue_from_base_path()) return {};
        if (starts_with_windows_drive_letter(rest())) {
            url_.path_.clear();
        } else {
            shorten_path();
        }
    }
    path();
    query_and_fragment();
    return {};
}

UrlParser::Step UrlParser::file_slash() {
    if (at_slash_or_backslash()) {
        ++pos_;
        return file_host();
    }
    if (base_ && base_->scheme_ == "file") {
        url_.host_ = base_->host_;
        if (!starts_with_windows_drive_letter(rest()) && !base_->path_.empty() &&
            is_normalized_windows_drive_letter(base_->path_.front()))
            url_.path_.push_back(base_->path_.front());
    }
    path();
    query_and_fragment();
    return {};
}

UrlParser::Step UrlParser::file_host() {
    std::size_t end = pos_;
    while (end < in_.size() && in_[end] != '/' && in_[end] != '\\' && in_[end] != '?' && in_[end] != '#')
        ++end;
    const std::string_view text = std::string_view(in_).substr(pos_, end - pos_);
    if (is_windows_drive_letter(text)) {
        path();
        query_and_fragment();
        return {};
    }
    if (!text.empty()) {
        auto host = parse_host(text, true);
        if (!host) return std::unexpected(host.error());
        if (host->text == "localhost") host = Host{};
        url_.host_ = std::move(*host);
    }
    pos_ = end;
    path_start();
    query_and_fragment();
    return {};
}

void UrlParser::path_start(bool state_override) {
    if (url_.special_) {
        if (at_slash_or_backslash()) ++pos_;
        path(state_override);
    } else if (at_end()) {
        if (state_override && !url_.host_) url_.path_.emplace_back();
    } else if (state_override || (!at('?') && !at('#'))) {
        if (at('/')) ++pos_;
        path(state_override);
    }
}

void UrlParser::path(bool state_override) {
    // Room for a segment per slash to come, so that the list grows once.
    url_.path_.reserve(url_.path_.size() + 1 +
                       static_cast<std::size_t>(std::count(in_.begin() + static_cast<std::ptrdiff_t>(pos_), in_.end(), '/')));
    for (;;) {
        const std::size_t end = segment_end(state_override);
        const std::string_view raw = std::string_view(in_).substr(pos_, end - pos_);
        std::string segment;
        segment.reserve(raw.size());
        // Encoding comes before the dot and drive tests in end_segment; none of the characters
        // they look for is in the path set.
        percent_encode_append(segment, raw, EncodeSet::Path);
        pos_ = end;
        const bool separator = at_separator();
        end_segment(segment, separator);
        if (!separator) return;
        // After a final separator the loop runs once more on empty text, which stores the empty
        // segment of `/a/`.
        ++pos_;
    }
}

std::size_t UrlParser::segment_end(bool state_override) const {
    std::size_t end = pos_;
    for (; end < in_.size(); ++end) {
        const char c = in_[end];
        if (c == '/' || (url_.special_ && c == '\\') || (!state_override && (c == '?' || c == '#'))) break;
    }
    return end;
}

void UrlParser::end_segment(std::string& buffer, bool at_separator) {
    if (is_double_dot(buffer)) {
        shorten_path();
        // A dot segment at the end leaves a trailing slash: `/a/b/..` becomes `/a/` and `/a/.`
        // also becomes `/a/`.
        if (!at_separator) url_.path_.emplace_back();
    } else if (is_single_dot(buffer)) {
        if (!at_separator) url_.path_.emplace_back();
    } else {
        // The first segment `C|` is stored as `C:`, the form that shorten_path and file_slash
        // recognise later.
        if (url_.scheme_ == "file" && url_.path_.empty() && is_windows_drive_letter(buffer)) buffer[1] = ':';
        url_.path_.push_back(std::move(buffer));
    }
    buffer.clear();
}

void UrlParser::opaque_path() {
    url_.opaque_ = true;
    const std::size_t end = std::min(in_.find_first_of("?#", pos_), in_.size());
    percent_encode_append(url_.opaque_path_, std::string_view(in_).substr(pos_, end - pos_), EncodeSet::C0Control);
    pos_ = end;
}

void UrlParser::query_and_fragment() {
    // The query comes first: a `?` after `#` is part of the fragment.
    if (at('?')) {
        ++pos_;
        const std::size_t end = std::min(in_.find('#', pos_), in_.size());
        // A bare `?` leaves a query that is present but empty, which href writes back; a query
        // copied from the base is replaced.
        url_.query_.emplace();
        url_.query_->reserve(end - pos_);
        percent_encode_append(*url_.query_, std::string_view(in_).substr(pos_, end - pos_),
                              url_.special_ ? EncodeSet::SpecialQuery : EncodeSet::Query);
        pos_ = end;
    }
    if (at('#')) {
        ++pos_;
        url_.fragment_ = percent_encode(rest(), EncodeSet::Fragment);
        pos_ = in_.size();
    }
}

void UrlParser::shorten_path() {
    if (url_.scheme_ == "file" && url_.path_.size() == 1 && is_normalized_windows_drive_letter(url_.path_.front()))
        return;
    // At the root, `..` has nothing to remove and is ignored.
    if (!url_.path_.empty()) url_.path_.pop_back();
}

} // namespace platform::url
