#pragma once

#include "platform/spdx/spdx_error.hpp"

#include <cstddef>
#include <expected>
#include <string_view>
#include <vector>

namespace platform::spdx::detail {

struct Token {
    enum class Kind { OpenParen, CloseParen, And, Or, With, Term };
    Kind kind;
    // For a term, the text without a trailing `+`.
    std::string_view text;
    std::size_t offset;
    std::size_t length;
    bool or_later = false;
};

// Splits an expression into parentheses, the upper-case operators and terms (identifiers and
// references, each optionally followed directly by `+`). Whitespace separates tokens.
std::expected<std::vector<Token>, SpdxError> tokenize(std::string_view text);

} // namespace platform::spdx::detail
