#pragma once

#include "platform/error/error.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::spdx {

// A refused licence expression: the text, the byte range at fault and why. The message shows
// the text with carets under the range, then the reason.
class SpdxError final : public Error {
public:
    enum class Kind {
        Empty,
        InvalidCharacters,
        UnknownLicense,
        DeprecatedLicense,
        UnknownException,
        MalformedReference,
        MisplacedPlus,
        LowercaseOperator,
        ExpectedLicense,
        ExpectedOperator,
        ExpectedException,
        UnclosedParenthesis,
        UnopenedParenthesis,
    };

    // `detail` completes the reason where the kind needs it (the operator, the allowed tokens).
    SpdxError(Kind kind, std::string_view text, std::size_t offset, std::size_t length, std::string detail = {});

    Kind kind() const { return kind_; }
    std::size_t offset() const { return offset_; }
    std::size_t length() const { return length_; }
    std::string reason() const;
    std::string message() const override;

private:
    Kind kind_;
    std::string text_;
    std::size_t offset_;
    std::size_t length_;
    std::string detail_;
};

} // namespace platform::spdx
