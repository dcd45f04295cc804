#pragma once

#include "platform/url/url_parse_error.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace platform::url {

enum class HostKind { Domain, Ipv4, Ipv6, Opaque, Empty };

// A parsed host with its serialised text: an ASCII domain, a dotted IPv4 address, a bracketed
// IPv6 address, the percent-encoded host of a non-special URL, or the empty host.
struct Host {
    HostKind kind = HostKind::Empty;
    std::string text;
    friend bool operator==(const Host&, const Host&) = default;
};

// The URL standard's host parser; `special` is false for the opaque hosts of non-special URLs.
// The input is not empty for special URLs (the caller reports a missing host itself).
std::expected<Host, ParseErrorKind> parse_host(std::string_view input, bool special);

// Whether `host` names this machine (localhost and its subdomains, 127.0.0.0/8, ::1): nobody
// else reads what a direct connection to it carries.
bool is_loopback_host(const Host& host);

} // namespace platform::url
