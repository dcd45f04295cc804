/*
 * Settles the language of a source text, checks its Unicode, then extracts its symbol names,
 * stopping at the first step that fails.
 */
#include "core/operations/sources/source_symbols.hpp"

#include "core/symbols/symbol_index.hpp"
#include "platform/fs/path.hpp"

namespace bundra::operations {

std::expected<std::vector<std::string>, symbols::SymbolExtractionError>
source_symbols(std::string_view path, std::string_view text, std::optional<symbols::SourceFormat> format) {
    using symbols::SymbolExtractionError;
    // A given format wins, and the extension is then not looked at.
    if (!format) {
        if (const auto extension = platform::fs::extension(path))
            format = symbols::source_format_from_extension(*extension);
    }
    if (!format) return std::unexpected(SymbolExtractionError::unknown_format(std::string(path)));
    // This error is passed on as it is, while a failed extraction below is wrapped with the path.
    if (auto unicode = symbols::open_unicode_for_source(text); !unicode) return std::unexpected(std::move(unicode.error()));
    auto names = symbols::index_symbols(text, *format);
    if (!names) return std::unexpected(SymbolExtractionError::extract(std::move(names.error()), std::string(path)));
    return std::move(*names);
}

} // namespace bundra::operations
