#pragma once

#include "platform/error/error.hpp"

#include <string>

namespace platform::time {

// Why a date-time text was refused; the message is the parser's own description of the fault.
class TimeParseError final : public Error {
public:
    enum class Kind { PrematureEnd, UnexpectedCharacter, OutOfRange, MissingOffset, TrailingInput };

    // `subject` is what was expected (for the first two kinds), the field (out of range) or the
    // unparsed rest (trailing input); `found` is the unexpected character.
    TimeParseError(Kind kind, std::string subject, std::string found = {})
        : kind_(kind), subject_(std::move(subject)), found_(std::move(found)) {}

    Kind kind() const { return kind_; }
    std::string message() const override;

private:
    Kind kind_;
    std::string subject_;
    std::string found_;
};

} // namespace platform::time
