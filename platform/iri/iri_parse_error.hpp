#pragma once

#include "platform/error/error.hpp"

#include <cstddef>
#include <string>

namespace platform::iri {

// Why a text is not an absolute IRI. `position` is the byte offset of the fault.
class IriParseError final : public Error {
public:
    enum class Kind { NoScheme, InvalidCharacter, InvalidPercentEncoding, InvalidUtf8, InvalidIpLiteral, TooLong };

    IriParseError(Kind kind, std::size_t position, char32_t character = 0, std::string component = {})
        : kind_(kind), position_(position), character_(character), component_(std::move(component)) {}

    Kind kind() const { return kind_; }
    std::size_t position() const { return position_; }
    std::string message() const override;

private:
    Kind kind_;
    std::size_t position_;
    char32_t character_;
    std::string component_;
};

} // namespace platform::iri
