#pragma once

#include "core/symbols/token_kind.hpp"

#include <cstddef>
#include <string_view>
#include <vector>

namespace bundra::symbols {

// One token of a top-level statement. `text` views the source text, which must outlive it.
struct StatementToken {
    TokenKind kind;
    std::string_view text;
    std::size_t start;
    std::size_t end;
};

// The tokens at body depth 0 between two statement ends, white space and comments included.
using Statement = std::vector<StatementToken>;

} // namespace bundra::symbols
