/*
 * Words the message of a failed lexer step: the unclosed delimiter in backquotes, the stored text
 * as it stands, or a fixed phrase.
 */
#include "core/symbols/lex_error.hpp"

#include <fmt/format.h>

namespace bundra::symbols {

std::string LexError::message() const {
    switch (kind_) {
    case Kind::Unterminated: return fmt::format("unterminated `{}`", text_);
    case Kind::Unexpected: return std::string(text_);
    case Kind::Unknown: return "unknown parsing error";
    }
    return "unknown parsing error";
}

} // namespace bundra::symbols
