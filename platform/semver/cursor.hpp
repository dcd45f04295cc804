#pragma once

#include "platform/semver/semver_error.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace platform::semver::detail {

// A read position in a version or requirement text, with the scanning steps both parsers share.
class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}

    bool at_end() const { return pos_ == text_.size(); }
    char peek() const { return at_end() ? '\0' : text_[pos_]; }
    bool eat(char c);
    void skip_spaces();
    // The whole UTF-8 character at the read position, for error texts; empty at the end.
    std::string current_char() const;
    std::string_view rest() const { return text_.substr(pos_); }

    // A decimal number without leading zeros that fits in 64 bits.
    std::expected<std::uint64_t, SemverError> number(Position pos);
    // Dot-separated identifiers of `[0-9A-Za-z-]`; numeric pre-release identifiers may not
    // start with a zero. Returns the text of the identifiers.
    std::expected<std::string_view, SemverError> identifiers(Position pos);
    // Consumes `*`, `x` or `X` and returns it, or returns '\0' and consumes nothing.
    char wildcard();

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace platform::semver::detail
