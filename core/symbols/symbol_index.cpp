/*
 * Turns SysML or KerML text into a list of its top-level symbol names. The text is split into
 * statements, then names are collected from them with a keyword map; the two languages differ here
 * only in the keyword list passed in. extract_file_symbols is the entry for files: it opens the
 * Unicode services before indexing, a step index_symbols does not take itself, and turns either
 * failure into a SymbolExtractionError.
 */
#include "core/symbols/symbol_index.hpp"

#include "core/symbols/keyword_map.hpp"
#include "core/symbols/statement_splitter.hpp"
#include "core/symbols/symbol_collector.hpp"
#include "platform/text/ascii.hpp"
#include "platform/unicode/unicode_services.hpp"

namespace bundra::symbols {
namespace {

std::expected<std::vector<std::string>, SymbolParseError> index_with_keywords(std::string_view text,
                                                                              std::span<const KeywordEntry> list) {
    auto statements = split_top_level_statements(text);
    if (!statements) return std::unexpected(std::move(statements.error()));
    return collect_top_level_symbols(text, std::move(*statements), build_keyword_map(list));
}

} // namespace

std::expected<std::vector<std::string>, SymbolParseError> index_sysml_symbols(std::string_view text) {
    return index_with_keywords(text, sysml_keywords());
}

std::expected<std::vector<std::string>, SymbolParseError> index_kerml_symbols(std::string_view text) {
    return index_with_keywords(text, kerml_keywords());
}

std::expected<std::vector<std::string>, SymbolParseError> index_symbols(std::string_view text, SourceFormat format) {
    return format == SourceFormat::KerML ? index_kerml_symbols(text) : index_sysml_symbols(text);
}

std::expected<void, SymbolExtractionError> open_unicode_for_source(std::string_view text) {
    if (platform::text::is_ascii_text(text)) return {};
    auto opened = platform::unicode::open_unicode_services();
    // The load error is wrapped as a project error and carries no path, unlike the extract error
    // built when the text itself cannot be parsed.
    if (!opened) return std::unexpected(SymbolExtractionError::project(
                     platform::make_error<platform::lazy_load::LibraryLoadError>(std::move(opened.error()))));
    return {};
}

std::expected<std::vector<std::string>, SymbolExtractionError>
extract_file_symbols(std::string_view path, std::string_view text, bool is_kerml) {
    if (auto unicode = open_unicode_for_source(text); !unicode) return std::unexpected(std::move(unicode.error()));
    auto symbols = index_symbols(text, is_kerml ? SourceFormat::KerML : SourceFormat::SysML);
    if (!symbols) return std::unexpected(SymbolExtractionError::extract(std::move(symbols.error()), std::string(path)));
    // The return type has a different error class, so a new expected is built; moving the vector
    // into it avoids a copy.
    return std::move(*symbols);
}

} // namespace bundra::symbols
