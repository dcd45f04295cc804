#pragma once

#include "core/symbols/source_format.hpp"
#include "core/symbols/symbol_extraction_error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bundra::operations {

// The top-level symbol names of one source text, in declaration order. The language is `format`
// when given, else the one the path's extension names ("sysml" or "kerml" in any ASCII letter
// case); any other extension, or none, fails with `UnknownFormat`, and a text the extractor
// cannot read with `Extract`, both naming `path`.
std::expected<std::vector<std::string>, symbols::SymbolExtractionError>
source_symbols(std::string_view path, std::string_view text,
               std::optional<symbols::SourceFormat> format = std::nullopt);

} // namespace bundra::operations
