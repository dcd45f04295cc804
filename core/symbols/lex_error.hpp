#pragma once

#include "platform/error/error.hpp"

#include <string>
#include <string_view>

namespace bundra::symbols {

// The failure of one lexer step. It holds only static texts, so lexing never allocates.
class LexError final : public platform::Error {
public:
    enum class Kind { Unterminated, Unexpected, Unknown };

    // An opening delimiter (`"`, `'` or `/*`) that the rest of the text never closes.
    static LexError unterminated(std::string_view delimiter) { return {Kind::Unterminated, delimiter}; }
    static LexError unexpected(std::string_view text) { return {Kind::Unexpected, text}; }
    static LexError unknown() { return {Kind::Unknown, {}}; }

    Kind kind() const { return kind_; }
    std::string_view text() const { return text_; }
    std::string message() const override;

    friend bool operator==(const LexError& a, const LexError& b) { return a.kind_ == b.kind_ && a.text_ == b.text_; }

private:
    LexError(Kind kind, std::string_view text) : kind_(kind), text_(text) {}

    Kind kind_;
    std::string_view text_;
};

} // namespace bundra::symbols
