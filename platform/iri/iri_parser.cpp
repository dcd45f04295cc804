/*
 * Parses an absolute IRI by walking one cursor, `pos_`, from scheme to fragment and recording each
 * component's byte range in `iri_`. `absolute_iri` calls the component steps in text order, and
 * each must leave `pos_` where the next begins; the first fault ends the walk. `run` does the
 * character checks for all components but the scheme, port and IP literals. `parse` adds a copy of
 * the text after success, while `check` tries a cheaper scan first and keeps nothing.
 */
#include "platform/iri/iri_parser.hpp"

#include "platform/iri/iri_chars.hpp"
#include "platform/iri/plain_ascii_iri.hpp"
#include "platform/text/ascii.hpp"
#include "platform/text/utf8.hpp"
#include "platform/url/ip_address.hpp"

#include <array>
#include <cstdint>

namespace platform::iri {
namespace {

using IriKind = IriParseError::Kind;

// dec-octet "." dec-octet "." dec-octet "." dec-octet, without leading zeros.
bool is_ipv4_address(std::string_view host) {
    int octets = 0;
    std::size_t pos = 0;
    while (octets < 4) {
        const std::size_t start = pos;
        while (pos < host.size() && text::is_ascii_digit(host[pos]))
            ++pos;
        const std::string_view octet = host.substr(start, pos - start);
        // At most three digits keeps `value` at 999 or less. A leading zero, as in `01`, makes the
        // host a registered name, not a fault.
        if (octet.empty() || octet.size() > 3 || (octet.size() > 1 && octet[0] == '0')) return false;
        int value = 0;
        for (const char digit : octet)
            value = value * 10 + (digit - '0');
        if (value > 255) return false;
        if (++octets < 4) {
            if (pos >= host.size() || host[pos] != '.') return false;
            ++pos;
        }
    }
    // Text left over fails: `1.2.3.4.` stops at 7 of 8 bytes.
    return pos == host.size();
}

// "v" 1*HEXDIG "." 1*( unreserved / sub-delims / ":" )
bool is_ipv_future(std::string_view text) {
    // The shortest form has four bytes, such as `v1.a`.
    if (text.size() < 4 || (text[0] != 'v' && text[0] != 'V')) return false;
    std::size_t pos = 1;
    while (pos < text.size() && is_hex_digit(static_cast<unsigned char>(text[pos])))
        ++pos;
    if (pos == 1 || pos >= text.size() || text[pos] != '.' || pos + 1 == text.size()) return false;
    for (++pos; pos < text.size(); ++pos) {
        const auto c = static_cast<unsigned char>(text[pos]);
        // The test for 0x80 is needed because `is_iunreserved` works on code points and would take
        // a lone byte such as 0xE9 for a letter.
        if (c >= 0x80 || !(is_iunreserved(c) || is_sub_delim(c) || c == ':')) return false;
    }
    return true;
}

} // namespace

bool IriParser::is_allowed(char32_t c, Allowed allowed) {
    // These are allowed in all five classes. `%` is in none, so that `run` must check the digits
    // after it.
    if (is_iunreserved(c) || is_sub_delim(c)) return true;
    switch (allowed) {
    case Allowed::RegName: return false;
    case Allowed::Userinfo: return c == ':';
    case Allowed::Path: return c == ':' || c == '@' || c == '/';
    case Allowed::Query: return c == ':' || c == '@' || c == '/' || c == '?' || is_iprivate(c);
    case Allowed::Fragment: return c == ':' || c == '@' || c == '/' || c == '?';
    }
    return false;
}

// Built once, on first use, from `is_allowed`, so table and function cannot disagree. Bits follow
// the order of `Allowed`: `@` is allowed in path, query and fragment, giving 4 + 8 + 16 = 28.
const std::array<std::uint8_t, 0x80>& IriParser::ascii_classes() {
    static const auto table = [] {
        std::array<std::uint8_t, 0x80> bits{};
        for (char32_t byte = 0; byte < 0x80; ++byte)
            for (const Allowed a : {Allowed::Userinfo, Allowed::RegName, Allowed::Path, Allowed::Query, Allowed::Fragment})
                if (is_allowed(byte, a)) bits[byte] |= static_cast<std::uint8_t>(1U << static_cast<unsigned>(a));
        return bits;
    }();
    return table;
}

bool IriParser::is_ascii_allowed(unsigned char c, Allowed allowed) {
    return c < 0x80 && (ascii_classes()[c] & (1U << static_cast<unsigned>(allowed))) != 0;
}

std::expected<Iri, IriParseError> IriParser::parse(std::string_view text) {
    // Must come before any range is stored. With this limit an offset fits in 32 bits and cannot
    // equal the value that `Range` keeps for an absent component.
    if (text.size() > Iri::kMostBytes) return std::unexpected(IriParseError(IriKind::TooLong, Iri::kMostBytes));
    IriParser parser(text);
    if (auto step = parser.absolute_iri(); !step) return std::unexpected(step.error());
    // Ranges are offsets, not pointers, so they hold for this copy as they did for the caller's
    // text.
    parser.iri_.text_ = std::string(text);
    return std::move(parser.iri_);
}

std::expected<void, IriParseError> IriParser::check(std::string_view text) {
    // Most URLs take the plain form, accepted in one pass; every other text, and every fault, is
    // the grammar's.
    if (text.size() > Iri::kMostBytes) return std::unexpected(IriParseError(IriKind::TooLong, Iri::kMostBytes));
    if (is_plain_ascii_iri(text)) return {};
    return IriParser(text).absolute_iri();
}

IriParser::Step IriParser::absolute_iri() {
    if (auto step = scheme(); !step) return step;
    if (text().substr(pos_).starts_with("//")) {
        if (auto step = authority(); !step) return step;
    }
    const std::size_t path_begin = pos_;
    if (auto step = run(Allowed::Path, "?#", "path"); !step) return step;
    // The path is recorded even when empty, unlike the query and fragment, which stay absent
    // without their delimiter.
    iri_.path_ = Span{path_begin, pos_};
    if (at('?')) {
        // Steps over the `?`, so `a:?` has a query that is present but empty.
        const std::size_t begin = ++pos_;
        if (auto step = run(Allowed::Query, "#", "query"); !step) return step;
        iri_.query_ = Span{begin, pos_};
    }
    if (at('#')) {
        const std::size_t begin = ++pos_;
        // With no stop byte this runs to the end of the text, and a second `#` is an invalid
        // character.
        if (auto step = run(Allowed::Fragment, "", "fragment"); !step) return step;
        iri_.fragment_ = Span{begin, pos_};
    }
    return {};
}

IriParser::Step IriParser::scheme() {
    const std::string_view t = text();
    if (t.empty() || !text::is_ascii_alpha(t[0])) return std::unexpected(IriParseError(IriKind::NoScheme, 0));
    std::size_t end = 1;
    while (end < t.size() && (text::is_ascii_alpha(t[end]) || text::is_ascii_digit(t[end]) || t[end] == '+' ||
                              t[end] == '-' || t[end] == '.'))
        ++end;
    // The colon must directly follow the scheme's bytes, so a relative reference such as `a/b`
    // ends here.
    if (end >= t.size() || t[end] != ':') return std::unexpected(IriParseError(IriKind::NoScheme, 0));
    iri_.scheme_end_ = static_cast<std::uint32_t>(end);
    pos_ = end + 1;
    return {};
}

IriParser::Step IriParser::authority() {
    const std::size_t begin = pos_ + 2;
    // The end is fixed first, so that an `@`, `:` or `]` later in the path or query is not taken
    // for part of the authority.
    const std::size_t end = std::min(text().find_first_of("/?#", begin), text().size());
    iri_.authority_ = Span{begin, end};
    pos_ = begin;
    // The first `@` ends the user information. A second one falls in the host, whose class refuses
    // it.
    const std::size_t at_sign = text().substr(0, end).find('@', begin);
    if (at_sign != std::string_view::npos) {
        if (auto step = run(Allowed::Userinfo, "@", "user information"); !step) return step;
        iri_.userinfo_ = Span{begin, pos_};
        ++pos_;
    }
    return host(end);
}

IriParser::Step IriParser::host(std::size_t end) {
    if (at('[')) return ip_literal(end);
    const std::size_t begin = pos_;
    const std::size_t colon = text().substr(0, end).find(':', begin);
    const std::size_t host_end = std::min(colon, end);
    if (auto step = run(Allowed::RegName, ":/?#", "host"); !step) return step;
    iri_.host_ = Span{begin, host_end};
    iri_.host_kind_ = is_ipv4_address(text().substr(begin, host_end - begin)) ? HostKind::Ipv4 : HostKind::RegName;
    return port(end);
}

IriParser::Step IriParser::ip_literal(std::size_t end) {
    const std::size_t begin = pos_;
    const std::size_t close = text().substr(0, end).find(']', begin);
    if (close == std::string_view::npos) return std::unexpected(IriParseError(IriKind::InvalidIpLiteral, begin));
    const std::string_view inside = text().substr(begin + 1, close - begin - 1);
    if (!url::parse_ipv6(inside) && !is_ipv_future(inside))
        return std::unexpected(IriParseError(IriKind::InvalidIpLiteral, begin));
    // The range includes both brackets, though only the text between them was checked.
    iri_.host_ = Span{begin, close + 1};
    iri_.host_kind_ = HostKind::IpLiteral;
    pos_ = close + 1;
    if (pos_ < end && !at(':')) {
        // Saved because `next_code_point` advances `pos_`, and the order in which the arguments
        // are evaluated is not fixed.
        const std::size_t bad = pos_;
        return std::unexpected(
            IriParseError(IriKind::InvalidCharacter, bad, text::next_code_point(text(), pos_), "host"));
    }
    return port(end);
}

IriParser::Step IriParser::port(std::size_t end) {
    // No colon leaves the port absent, while `h:` records an empty one. Only digits are checked,
    // not the number they make, so `h:99999` passes.
    if (!at(':')) return {};
    const std::size_t begin = ++pos_;
    for (; pos_ < end; ++pos_) {
        if (!text::is_ascii_digit(text()[pos_])) {
            // A copy of the cursor, so that decoding does not shift the reported position.
            std::size_t cursor = pos_;
            return std::unexpected(
                IriParseError(IriKind::InvalidCharacter, pos_, text::next_code_point(text(), cursor), "port"));
        }
    }
    iri_.port_ = Span{begin, end};
    return {};
}

IriParser::Step IriParser::run(Allowed allowed, std::string_view stop, const char* component) {
    // No class allows a byte that stops it, nor `%`: the allowed ASCII bytes go by on one look-up.
    const auto& classes = ascii_classes();
    const unsigned bit = 1U << static_cast<unsigned>(allowed);
    const std::string_view t = text();
    while (pos_ < t.size()) {
        const auto byte = static_cast<unsigned char>(t[pos_]);
        if (byte >= 0x80 || (classes[byte] & bit) == 0) break;
        ++pos_;
    }
    // Takes over where the fast loop stopped and goes on to the end of the component, so it must
    // handle plain ASCII too. Stop bytes are ASCII and cannot match inside a multi-byte character.
    while (pos_ < text().size() && stop.find(text()[pos_]) == std::string_view::npos) {
        if (text()[pos_] == '%') {
            if (auto step = percent_encoded(); !step) return step;
            continue;
        }
        const std::size_t start = pos_;
        const auto lead = static_cast<unsigned char>(text()[pos_]);
        if (lead < 0x80) { // one byte, its own code point: no decoding
            if (!is_ascii_allowed(lead, allowed))
                return std::unexpected(IriParseError(IriKind::InvalidCharacter, start, lead, component));
            ++pos_;
            continue;
        }
        // The length is only a guess from the first byte: 0xE2 gives 3, and a stray continuation
        // byte gives 2. `is_valid_utf8` then refuses wrong sequences, including those cut short by
        // the end of the text.
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (!text::is_valid_utf8(text().substr(pos_, length)))
            return std::unexpected(IriParseError(IriKind::InvalidUtf8, start));
        // Moves `pos_` past the character, which keeps the loop going; `start` still marks it for
        // the fault.
        const char32_t c = text::next_code_point(text(), pos_);
        if (!is_allowed(c, allowed))
            return std::unexpected(IriParseError(IriKind::InvalidCharacter, start, c, component));
    }
    return {};
}

IriParser::Step IriParser::percent_encoded() {
    const std::string_view t = text();
    // Both digits must lie within the text: in `a:%4` the `%` is at 2 and 2 + 2 reaches the size,
    // 4.
    if (pos_ + 2 >= t.size()) return std::unexpected(IriParseError(IriKind::InvalidPercentEncoding, pos_));
    if (!is_hex_digit(static_cast<unsigned char>(t[pos_ + 1])) ||
        !is_hex_digit(static_cast<unsigned char>(t[pos_ + 2])))
        return std::unexpected(IriParseError(IriKind::InvalidPercentEncoding, pos_));
    // The three bytes are passed over, not decoded, so the IRI stays as written. No stop byte is a
    // hex digit, so this cannot step over a delimiter.
    pos_ += 3;
    return {};
}

} // namespace platform::iri
