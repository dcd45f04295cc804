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

// A text with a byte past ASCII is lexed through the Unicode services (ICU, loaded on first
// use): they are opened for it, and their failure is the extraction's. ASCII text needs nothing.
std::expected<void, SymbolExtractionError> open_unicode_for_source(std::string_view text);

// The same as `index_symbols`, with a failure reported against the file it came from.
std::expected<std::vector<std::string>, SymbolExtractionError>
extract_file_symbols(std::string_view path, std::string_view text, bool is_kerml);

} // namespace bundra::symbols
