// The edits of Document: each one becomes a few splices of the text, which is then read again.

#include "platform/error/internal_error.hpp"
#include "platform/toml/document.hpp"
#include "platform/toml/toml_writer.hpp"

#include <algorithm>

namespace platform::toml {
namespace {

using detail::ArrayNode;
using detail::EntryNode;
using detail::Node;
using detail::NodeId;
using detail::TableNode;

// Declared ahead because the two collectors call each other on the way down the tree.
void collect_entry_ranges(const std::vector<Node>& nodes, const EntryNode& entry, std::vector<Span>& out);

// The text that defines a table: its own section and those of everything below it.
void collect_table_ranges(const std::vector<Node>& nodes, NodeId id, std::vector<Span>& out) {
    const auto& table = std::get<TableNode>(nodes[id].data);
    // Other kinds add no range of their own. For a table without a header, only the sections and
    // lines found below it are collected.
    if (table.kind == TableKind::Header || table.kind == TableKind::ArrayEntry)
        out.push_back(Span{table.block_start, table.body_end});
    for (const auto& entry : table.entries)
        collect_entry_ranges(nodes, entry, out);
}

void collect_entry_ranges(const std::vector<Node>& nodes, const EntryNode& entry, std::vector<Span>& out) {
    // An entry with its own lines is covered by them whole, so its value is not descended into.
    // Without lines, the key is defined by the tables below it, which may be scattered over the
    // text.
    if (entry.lines) {
        out.push_back(Span{entry.lines->block_start, entry.lines->line_end});
        return;
    }
    const Node& value = nodes[entry.value];
    if (std::holds_alternative<TableNode>(value.data)) {
        collect_table_ranges(nodes, entry.value, out);
    } else if (const auto* array = std::get_if<ArrayNode>(&value.data); array && array->of_tables) {
        for (const NodeId item : array->items)
            collect_table_ranges(nodes, item, out);
    }
}

// A section's range holds the key-value lines inside it: merge what overlaps.
std::vector<Span> merged(std::vector<Span> ranges) {
    // Sorting by start lets one pass merge each range into the last one kept. Touching ranges join
    // too: 10-30, 15-20 and 30-50 become 10-50. Without this, apply would refuse the nested ones
    // as overlapping.
    std::sort(ranges.begin(), ranges.end(), [](Span a, Span b) { return a.start < b.start; });
    std::vector<Span> out;
    for (const Span range : ranges) {
        if (!out.empty() && range.start <= out.back().end) {
            out.back().end = std::max(out.back().end, range.end);
        } else {
            out.push_back(range);
        }
    }
    return out;
}

const TableNode& table_of(const Node& node) {
    const auto* table = std::get_if<TableNode>(&node.data);
    if (!table) throw InternalError("a TOML edit needs a table");
    return *table;
}

// Walks the path from the root and returns the node its last key holds, or nullopt as soon as a
// key is missing or a step is not a table.
std::optional<NodeId> find_path(const std::vector<Node>& nodes, const std::vector<std::string>& path) {
    NodeId current = detail::root_node;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto* table = std::get_if<TableNode>(&nodes[current].data);
        if (!table) return std::nullopt;
        const EntryNode* entry = table->find(path[i]);
        if (!entry) return std::nullopt;
        current = entry->value;
        const auto* array = std::get_if<ArrayNode>(&nodes[current].data);
        // As in TOML headers, a path that goes on through an array of tables means its latest
        // entry. The last key is left alone, so the caller gets the array itself and not an entry.
        if (i + 1 < path.size() && array && array->of_tables) current = array->items.back();
    }
    return current;
}

} // namespace

void Document::replace_value(Item value, std::string_view value_text) {
    const Node& target = checked(value);
    const auto* table = std::get_if<TableNode>(&target.data);
    // A table other than an inline one is refused even if it has a span, since putting a value
    // there would not replace the table's sections or lines.
    if (!target.span || (table && table->kind != TableKind::Inline))
        throw InternalError("only a value written after `=` or inside an array can be replaced");
    apply({Splice{*target.span, std::string(value_text)}});
}

void Document::set_value(Item table, std::string_view key, std::string_view value_text) {
    const TableNode& target = table_of(checked(table));
    const EntryNode* entry = target.find(key);
    if (!entry) {
        apply({insertion(table, key, value_text)});
        return;
    }
    const Node& existing = nodes_[entry->value];
    const auto* existing_table = std::get_if<TableNode>(&existing.data);
    // Replacing in place keeps the key, the spacing and any comment after the value. Whatever
    // fails this test is removed and written anew at the end of the section.
    const bool plain_value = existing.span && (!existing_table || existing_table->kind == TableKind::Inline);
    if (plain_value && (entry->lines || target.kind == TableKind::Inline)) {
        apply({Splice{*existing.span, std::string(value_text)}});
        return;
    }
    // Removals and insertion go to apply together, as all ranges are offsets into the same old
    // text. Two separate edits would leave `table` stale for the second.
    std::vector<Splice> splices;
    for (const Span range : removal_ranges(table, key))
        splices.push_back(Splice{range, ""});
    splices.push_back(insertion(table, key, value_text));
    apply(std::move(splices));
}

bool Document::remove_key(Item table, std::string_view key) {
    const std::vector<Span> ranges = removal_ranges(table, key);
    if (ranges.empty()) return false;
    std::vector<Splice> splices;
    for (const Span range : ranges)
        splices.push_back(Splice{range, ""});
    apply(std::move(splices));
    return true;
}

void Document::append_array_table_entry(const std::vector<std::string>& path, std::string_view body) {
    if (path.empty()) throw InternalError("an array of tables needs a key");
    std::string entry = "[[" + render_dotted_key(path) + "]]\n" + std::string(body);
    // Whatever follows the new entry must start on its own line.
    if (!entry.ends_with('\n')) entry += '\n';
    const std::string& text = *text_;

    if (const auto existing = find_path(nodes_, path)) {
        const auto* array = std::get_if<ArrayNode>(&nodes_[*existing].data);
        if (!array || !array->of_tables)
            throw InternalError("a TOML key to append a table to is not an array of tables");
        // The sub-tables of the last entry belong to it, so the new header goes after the furthest
        // end among all their ranges. Placed earlier, it would take over the sub-tables that
        // follow.
        std::vector<Span> ranges;
        collect_table_ranges(nodes_, array->items.back(), ranges);
        std::size_t end = 0;
        for (const Span range : ranges)
            end = std::max(end, range.end);
        // One line break makes the blank line; a text that ends without one needs another to
        // finish its last line first.
        const std::string separator = text[end - 1] == '\n' ? "\n" : "\n\n";
        apply({Splice{Span{end, end}, separator + entry}});
        return;
    }
    std::string separator;
    if (!text.empty() && !text.ends_with('\n')) separator += '\n';
    // A document with nothing but whitespace gets no blank line before the header. For `a = 1`
    // without a line end, both breaks are added.
    if (text.find_first_not_of(" \t\r\n") != std::string::npos) separator += '\n';
    apply({Splice{Span{text.size(), text.size()}, separator + entry}});
}

void Document::remove_array_table_entry(Item array, std::size_t index) {
    const auto* items = std::get_if<ArrayNode>(&checked(array).data);
    if (!items || !items->of_tables || index >= items->items.size())
        throw InternalError("no such entry of an array of tables");
    std::vector<Span> ranges;
    collect_table_ranges(nodes_, items->items[index], ranges);
    std::vector<Splice> splices;
    for (const Span range : merged(std::move(ranges)))
        splices.push_back(Splice{range, ""});
    apply(std::move(splices));
}

// Returns sorted ranges that neither overlap nor touch, as apply needs. A missing key gives an
// empty list, which remove_key reports as false.
std::vector<Span> Document::removal_ranges(Item table, std::string_view key) const {
    const TableNode& target = table_of(checked(table));
    // An entry here shares its line with its neighbours, so there is no line range that could be
    // cut out.
    if (target.kind == TableKind::Inline) throw InternalError("keys of an inline table cannot be removed");
    const EntryNode* entry = target.find(key);
    if (!entry) return {};
    std::vector<Span> ranges;
    collect_entry_ranges(nodes_, *entry, ranges);
    return merged(std::move(ranges));
}

Document::Splice Document::insertion(Item table, std::string_view key, std::string_view value_text) const {
    const Node& node = checked(table);
    const TableNode& target = table_of(node);
    const std::string key_value = render_key(key) + " = " + std::string(value_text);
    const std::string& text = *text_;
    switch (target.kind) {
    case TableKind::Root:
    case TableKind::Header:
    case TableKind::ArrayEntry: {
        const std::size_t at = target.body_end;
        // The first test guards an empty body at the very start of the text, where there is no
        // byte before `at` to look at.
        const std::string separator = at > 0 && text[at - 1] != '\n' ? "\n" : "";
        return Splice{Span{at, at}, separator + key_value + "\n"};
    }
    case TableKind::Inline: {
        // With no entry to follow, a leading comma would be invalid, so the whole table is written
        // again.
        if (target.entries.empty()) return Splice{*node.span, "{ " + key_value + " }"};
        std::size_t at = node.span->end - 1; // the closing brace
        // Steps back over the padding so that it stays before the brace: `{ a = 1 }` becomes `{ a
        // = 1, b = 2 }`, not `{ a = 1 , b = 2}`.
        while (text[at - 1] == ' ' || text[at - 1] == '\t')
            --at;
        return Splice{Span{at, at}, ", " + key_value};
    }
    case TableKind::Implicit:
    case TableKind::Dotted: break;
    }
    throw InternalError("keys can only be added to the root, header, array-entry and inline tables");
}

// Builds the new text from the old one in a single pass, copying the stretches between splices
// unchanged. All ranges refer to the old text, so no offset has to be shifted for earlier splices.
void Document::apply(std::vector<Splice> splices) {
    // An insertion where a removal starts goes first.
    std::sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) {
        // At the same start the empty range sorts first: 40-40 comes before 40-60. The other way
        // round, the cursor would already stand at 60 and the insertion would be refused.
        return std::pair(a.range.start, a.range.end) < std::pair(b.range.start, b.range.end);
    });
    const std::string& old_text = *text_;
    std::string text;
    std::size_t cursor = 0;
    for (const Splice& splice : splices) {
        // A splice may start exactly where the previous one ended, but not before it.
        if (splice.range.start < cursor || splice.range.end > old_text.size())
            throw InternalError("overlapping TOML edits");
        text.append(old_text, cursor, splice.range.start - cursor);
        text += splice.text;
        cursor = splice.range.end;
    }
    text.append(old_text, cursor);

    // The new text is parsed before any member changes, so an edit that throws here leaves the
    // document and its Items as they were.
    auto edited = parse(std::move(text));
    if (!edited) throw InternalError("a TOML edit produced an invalid document:\n" + edited.error().message());
    text_ = edited->text_;
    nodes_ = std::move(edited->nodes_);
    // Only text and nodes are taken over, because the freshly parsed document has its own
    // generation of 0. Counting this one up is what makes earlier Items stale.
    ++generation_;
}

} // namespace platform::toml
