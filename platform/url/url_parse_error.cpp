/*
 * Maps each kind of parse failure to a fixed English message for users. The switch has no default
 * case, so compilers that check enum coverage can warn when a new kind has no text.
 */
#include "platform/url/url_parse_error.hpp"

namespace platform::url {

std::string ParseError::message() const {
    switch (kind_) {
    case ParseErrorKind::EmptyHost: return "empty host";
    case ParseErrorKind::IdnaError: return "invalid international domain name";
    case ParseErrorKind::InvalidPort: return "invalid port number";
    case ParseErrorKind::InvalidIpv4Address: return "invalid IPv4 address";
    case ParseErrorKind::InvalidIpv6Address: return "invalid IPv6 address";
    case ParseErrorKind::InvalidDomainCharacter: return "invalid domain character";
    case ParseErrorKind::RelativeUrlWithoutBase: return "relative URL without a base";
    case ParseErrorKind::RelativeUrlWithCannotBeABaseBase: return "relative URL with a cannot-be-a-base base";
    case ParseErrorKind::Overflow: return "URLs more than 4 GB are not supported";
    case ParseErrorKind::UnicodeUnavailable: return "an international domain name needs ICU, which cannot be loaded";
    }
    // Reached when the kind holds a value outside the enumerators; the function still has to
    // return a string.
    return "invalid URL";
}

} // namespace platform::url
