/*
 * Parses the host of a URL into its kind and its serialized text. `parse_host` sends bracketed
 * input to the IPv6 parser, hosts of non-special schemes to `parse_opaque_host` and the rest to
 * `parse_domain`. The latter decodes and converts to ASCII first and tests for forbidden
 * characters and IPv4 numbers afterwards, so characters that an escape or a mapping brings out are
 * tested too.
 */
#include "platform/url/host.hpp"

#include "platform/text/utf8.hpp"
#include "platform/unicode/idna.hpp"
#include "platform/unicode/unicode_services.hpp"
#include "platform/url/ip_address.hpp"
#include "platform/url/percent_encoding.hpp"

#include <algorithm>

namespace platform::url {
namespace {

bool is_forbidden_host_byte(char c) {
    switch (c) {
    case '\0':
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|': return true;
    default: return false;
    }
}

bool is_forbidden_domain_byte(char c) {
    const auto b = static_cast<unsigned char>(c);
    // `%` is refused only in domains, which are already decoded at this point; an opaque host
    // keeps its escapes.
    return is_forbidden_host_byte(c) || b < 0x20 || b == '%' || b == 0x7F;
}

std::expected<Host, ParseErrorKind> parse_opaque_host(std::string_view input) {
    if (std::any_of(input.begin(), input.end(), is_forbidden_host_byte))
        return std::unexpected(ParseErrorKind::InvalidDomainCharacter);
    // An empty host is accepted only on this path; `parse_domain` answers one with `IdnaError`.
    if (input.empty()) return Host{HostKind::Empty, ""};
    return Host{HostKind::Opaque, percent_encode(input, EncodeSet::C0Control)};
}

// Plain lower-case ASCII needs no UTS #46 processing beyond lower-casing; labels that claim
// to be Punycode ("xn--") still go through ICU so they are validated.
std::optional<std::string> ascii_fast_path(std::string_view domain) {
    std::string lower;
    lower.reserve(domain.size());
    for (const char c : domain) {
        if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
        lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    // The search is not tied to the start of a label: `axn--b` also goes through ICU, which costs
    // time but skips no validation.
    if (lower.find("xn--") != std::string::npos) return std::nullopt;
    return lower;
}

std::expected<Host, ParseErrorKind> parse_domain(std::string_view input) {
    std::string decoded = percent_decode(input);
    // Percent escapes can stand for arbitrary bytes, so UTF-8 validity has to be tested after
    // decoding.
    if (!text::is_valid_utf8(decoded)) decoded = text::to_utf8_lossy(decoded);
    std::optional<std::string> ascii = ascii_fast_path(decoded);
    // ICU is opened only when the fast path gave no answer, so plain ASCII names work without it.
    // A failed load gets its own error, apart from a refused name.
    if (!ascii && !unicode::open_unicode_services()) return std::unexpected(ParseErrorKind::UnicodeUnavailable);
    if (!ascii) ascii = unicode::domain_to_ascii(decoded);
    if (!ascii || ascii->empty()) return std::unexpected(ParseErrorKind::IdnaError);
    if (std::any_of(ascii->begin(), ascii->end(), is_forbidden_domain_byte))
        return std::unexpected(ParseErrorKind::InvalidDomainCharacter);
    // Once the name ends in a number, it is an IPv4 address or an error and does not fall back to
    // a domain.
    if (!ends_in_a_number(*ascii)) return Host{HostKind::Domain, std::move(*ascii)};
    const auto ipv4 = parse_ipv4(*ascii);
    if (!ipv4) return std::unexpected(ParseErrorKind::InvalidIpv4Address);
    return Host{HostKind::Ipv4, serialize_ipv4(*ipv4)};
}

} // namespace

bool is_loopback_host(const Host& host) {
    switch (host.kind) {
    case HostKind::Ipv4: return host.text.starts_with("127.");
    case HostKind::Ipv6: return host.text == "[::1]";
    case HostKind::Domain: return host.text == "localhost" || host.text.ends_with(".localhost");
    default: return false;
    }
}

std::expected<Host, ParseErrorKind> parse_host(std::string_view input, bool special) {
    if (!input.empty() && input.front() == '[') {
        if (input.size() < 2 || input.back() != ']') return std::unexpected(ParseErrorKind::InvalidIpv6Address);
        const auto address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address) return std::unexpected(ParseErrorKind::InvalidIpv6Address);
        return Host{HostKind::Ipv6, serialize_ipv6(*address)};
    }
    if (!special) return parse_opaque_host(input);
    return parse_domain(input);
}

} // namespace platform::url
