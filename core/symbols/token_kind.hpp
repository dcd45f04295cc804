#pragma once

#include <cstdint>
#include <string_view>

namespace bundra::symbols {

// The coarse token classes of SysML and KerML text. Keywords are not told apart here: they are
// `OtherIdentifier` or `OtherSymbol` tokens whose text the extractor compares.
enum class TokenKind : std::uint8_t {
    Space,
    UserKeywordStart,
    BraceOpen,
    BraceClose,
    Semicolon,
    Comma,
    OtherIdentifier,
    BlockComment,
    LineComment,
    String,
    Quoted,
    OpenParen,
    CloseParen,
    OpenSquare,
    CloseSquare,
    DoubleColon,
    LT,
    GT,
    Equals,
    Period,
    OtherSymbol,
};

// The variant name, as extraction messages print it.
std::string_view token_kind_name(TokenKind kind);

} // namespace bundra::symbols
