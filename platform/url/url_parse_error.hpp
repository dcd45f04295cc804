#pragma once

#include "platform/error/error.hpp"

#include <string>

namespace platform::url {

// Why the URL parser refused a text. Callers match on the kind (a missing scheme is reported
// differently from a malformed URL), users read the message.
enum class ParseErrorKind {
    EmptyHost,
    IdnaError,
    InvalidPort,
    InvalidIpv4Address,
    InvalidIpv6Address,
    InvalidDomainCharacter,
    RelativeUrlWithoutBase,
    RelativeUrlWithCannotBeABaseBase,
    Overflow,
    // A host past ASCII needs ICU, which loads on first use and could not be loaded.
    UnicodeUnavailable,
};

class ParseError final : public Error {
public:
    explicit ParseError(ParseErrorKind kind) : kind_(kind) {}
    ParseErrorKind kind() const { return kind_; }
    std::string message() const override;

private:
    ParseErrorKind kind_;
};

} // namespace platform::url
