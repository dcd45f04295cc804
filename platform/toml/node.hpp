#pragma once

// The parsed form of a document: an arena of nodes that point into the document's text. Only the
// document and its views use it.

#include "platform/toml/datetime.hpp"
#include "platform/toml/kinds.hpp"
#include "platform/toml/span.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace platform::toml::detail {

using NodeId = std::uint32_t;
constexpr NodeId root_node = 0;

struct ArrayNode {
    std::vector<NodeId> items;
    bool of_tables = false; // built from `[[…]]` headers
};

// The lines of one key-value: the comment and blank lines above it (back to the previous key-value
// or header) travel with it when it is removed.
struct KeyValueLines {
    std::size_t block_start = 0;
    std::size_t line_start = 0;
    std::size_t line_end = 0; // after the line break, or the end of the text
};

struct EntryNode {
    std::string key;
    Span key_span;
    NodeId value = 0;
    std::optional<KeyValueLines> lines; // set for a key-value written in a table section
};

struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};

struct TableNode {
    TableKind kind = TableKind::Root;
    std::vector<EntryNode> entries; // in document order
    std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>> index;
    std::vector<std::string> path; // the header's keys
    // For the root and header tables: where the section's text begins (its leading comment and
    // blank lines included) and where its last line ends.
    std::size_t block_start = 0;
    std::size_t body_end = 0;

    const EntryNode* find(std::string_view key) const {
        const auto found = index.find(key);
        return found == index.end() ? nullptr : &entries[found->second];
    }
};

struct Node {
    std::optional<Span> span; // none for the root, implicit and dotted tables, and arrays of tables
    Span decorated;           // a key-value's value with the blanks and comment around it on its line
    // Alternatives in the order of ValueKind.
    std::variant<std::string, std::int64_t, double, bool, Datetime, ArrayNode, TableNode> data;
};

} // namespace platform::toml::detail
