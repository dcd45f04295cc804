#pragma once

#include "core/symbols/source_format.hpp"
#include "core/symbols/symbol_extraction_error.hpp"
#include "core/symbols/symbol_parse_error.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace bundra::symbols {

// The top-level symbol names a source text declares, in text order: for each top-level
// statement its short name, then its declared name. Duplicates are kept.
std::expected<std::vector<std::string>, SymbolParseError> index_sysml_symbols(std::string_view text);
std::expected<std::vector<std::string>, SymbolParseError> index_kerml_symbols(std::string_view text);
std::expected<std::vector<std::string>, SymbolParseError> index_symbols(std::string_view text, SourceFormat format);

// The same, with a failure reported against the file it came from.
std::expected<std::vector<std::string>, SymbolExtractionError>
extract_file_symbols(std::string_view path, std::string_view text, bool is_kerml);

} // namespace bundra::symbols
