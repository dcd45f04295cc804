#pragma once

#include "core/symbols/keyword_map.hpp"
#include "core/symbols/statement.hpp"
#include "core/symbols/symbol_parse_error.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace bundra::symbols {

// Reads the short name and the declared name of each statement, in order. `text` is the source
// the statements were cut from; it places failures.
std::expected<std::vector<std::string>, SymbolParseError>
collect_top_level_symbols(std::string_view text, std::vector<Statement> statements, const KeywordMap& keywords);

} // namespace bundra::symbols
