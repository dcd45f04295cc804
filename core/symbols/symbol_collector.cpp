/*
 * Turns the statements of one source into a flat list of the names they declare, in source order.
 * Each statement with more than spaces gets its own `StatementReader`. The first failure drops the
 * names gathered so far and becomes an error with the statement's trimmed text and its position in
 * the source.
 */
#include "core/symbols/symbol_collector.hpp"

#include "core/symbols/char_classes.hpp"
#include "core/symbols/statement_reader.hpp"

#include <algorithm>

namespace bundra::symbols {
namespace {

// True for an empty statement as well. One that holds just a comment is not blank, but its reading
// yields no names.
bool is_blank(const Statement& statement) {
    return std::ranges::all_of(statement, [](const StatementToken& t) { return t.kind == TokenKind::Space; });
}

// Steps back over continuation bytes to the start of the last character before `end`, which must
// be above 0. For a two-byte character that ends at 2 it goes from 1 to 0.
std::size_t char_start_before(std::string_view text, std::size_t end) {
    std::size_t pos = end - 1;
    while (pos > 0 && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80)
        --pos;
    return pos;
}

std::string_view trim_whitespace(std::string_view text) {
    std::size_t begin = 0;
    // At the end of the text decoding gives nothing, which ends the loop when all of it is white
    // space.
    while (const auto c = decode_char(text, begin)) {
        if (!is_whitespace(c->code_point)) break;
        begin += c->length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        const std::size_t last = char_start_before(text, end);
        const auto c = decode_char(text, last);
        // Bytes that do not decode count as text and stay.
        if (!c || !is_whitespace(c->code_point)) break;
        end = last;
    }
    return text.substr(begin, end - begin);
}

std::string statement_text(const Statement& statement) {
    std::string text;
    for (const auto& token : statement)
        text += token.text;
    return std::string(trim_whitespace(text));
}

} // namespace

std::expected<std::vector<std::string>, SymbolParseError>
collect_top_level_symbols(std::string_view text, std::vector<Statement> statements, const KeywordMap& keywords) {
    std::vector<std::string> symbols;
    for (const Statement& statement : statements) {
        if (is_blank(statement)) continue;
        auto names = StatementReader(statement, keywords).read();
        if (!names) {
            return std::unexpected(SymbolParseError::parse(statement_text(statement), std::move(names.error().message),
                                                           text_position(text, names.error().offset)));
        }
        // The short name goes first: `part <a> b;` adds `a`, then `b`.
        if (names->short_name) symbols.push_back(std::move(*names->short_name));
        if (names->name) symbols.push_back(std::move(*names->name));
    }
    return symbols;
}

} // namespace bundra::symbols
