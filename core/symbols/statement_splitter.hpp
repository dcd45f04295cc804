#pragma once

#include "core/symbols/statement.hpp"
#include "core/symbols/symbol_parse_error.hpp"

#include <expected>
#include <string_view>
#include <vector>

namespace bundra::symbols {

// Cuts a text into its top-level statements: everything at body depth 0 up to a `;`, a `{`, or
// a `}` that ends a non-empty statement. Bodies are dropped as they are read, so only the
// statement being built lives in memory besides the result. The result views `text`.
std::expected<std::vector<Statement>, SymbolParseError> split_top_level_statements(std::string_view text);

} // namespace bundra::symbols
