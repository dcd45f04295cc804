#pragma once

#include "platform/toml/datetime.hpp"
#include "platform/toml/kinds.hpp"
#include "platform/toml/span.hpp"
#include "platform/toml/toml_value.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::toml {

class Document;
struct TableEntry;
namespace detail {
struct Node;
using NodeId = std::uint32_t;
} // namespace detail

// A view of one value of a Document: a scalar, an array (arrays of tables included) or a table
// (the root, header tables, inline tables, tables made by dotted keys). It is valid while its
// document lives unchanged: after an edit, take new items from the document.
class Item {
public:
    ValueKind kind() const;
    bool is_table() const { return kind() == ValueKind::Table; }
    bool is_array() const { return kind() == ValueKind::Array; }
    bool is_array_of_tables() const;
    TableKind table_kind() const; // only for tables

    // The value's own text: for header tables their header (`[a]`, `[[a]]`). None for the root,
    // implicit and dotted tables, and arrays of tables.
    std::optional<Span> span() const;
    std::string_view text() const;
    // For the value of a key-value line: the text after `=` up to the end of the line, blanks and
    // comment included (` "demo" # note`). Otherwise the value's own text.
    std::string_view decorated_text() const;

    const std::string* as_string() const;
    std::optional<std::int64_t> as_integer() const;
    std::optional<double> as_float() const;
    std::optional<bool> as_bool() const;
    const Datetime* as_datetime() const;

    // Elements of an array or entries of a table.
    std::size_t size() const;
    // An element of an array.
    Item operator[](std::size_t index) const;
    // A key of a table.
    std::optional<Item> get(std::string_view key) const;
    // The keys of a table in document order.
    std::vector<TableEntry> entries() const;

    // The value with its content only, detached from the document.
    Value to_value() const;

    const Document& document() const { return *document_; }

private:
    friend class Document;
    Item(const Document& document, detail::NodeId id);
    const detail::Node& node() const;

    const Document* document_;
    detail::NodeId id_;
    std::uint64_t generation_;
};

struct TableEntry {
    std::string_view key;
    Span key_span; // the key as written: for a dotted key, its segment naming this entry
    Item value;
};

} // namespace platform::toml
