/*
 * Maps a token kind to its name by using the enum value as an array index, so the names must stay
 * in the order of TokenKind. A value past 20 makes at() throw std::out_of_range.
 */
#include "core/symbols/token_kind.hpp"

#include <array>

namespace bundra::symbols {

std::string_view token_kind_name(TokenKind kind) {
    static constexpr std::array<std::string_view, 21> names = {
        "Space",        "UserKeywordStart", "BraceOpen", "BraceClose", "Semicolon", "Comma",      "OtherIdentifier",
        "BlockComment", "LineComment",      "String",    "Quoted",     "OpenParen", "CloseParen", "OpenSquare",
        "CloseSquare",  "DoubleColon",      "LT",        "GT",         "Equals",    "Period",     "OtherSymbol",
    };
    return names.at(static_cast<std::size_t>(kind));
}

} // namespace bundra::symbols
