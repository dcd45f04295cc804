#pragma once

#include "platform/toml/item.hpp"
#include "platform/toml/node.hpp"
#include "platform/toml/toml_error.hpp"

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::toml {

// A TOML 1.0 document that keeps its text byte for byte: comments, blank lines, spacing, key
// order and the form of every value stay as written, and text() gives back exactly what was
// read. The parsed values are reached through Items, each knowing where it stands in the text.
//
// Edits change only the text they are about and read the result again, so every other byte
// stays as it was. They take value texts as TOML (see toml_writer.hpp for rendering them); an edit
// that would leave the document invalid is a bug and throws InternalError. Items taken before
// an edit are stale afterwards; using one throws InternalError.
class Document {
public:
    static std::expected<Document, TomlError> parse(std::string text);

    const std::string& text() const { return *text_; }
    Item root() const;

    // Puts `value_text` in place of a value of a key-value, array or inline table.
    void replace_value(Item value, std::string_view value_text);
    // Gives `key` of `table` the value `value_text`: replaces the value of a key-value in place,
    // or adds a key-value line at the end of the table's section (for an inline table, before
    // its closing brace). A key held by a sub-table or array of tables is removed first.
    // Tables: the root, header tables, array entries and inline tables.
    void set_value(Item table, std::string_view key, std::string_view value_text);
    // Removes `key` from `table` with everything that defines it: its key-value lines, or its
    // tables' sections with their sub-tables. The comment and blank lines directly above a
    // removed line or section go with it. Returns false when the table has no such key.
    bool remove_key(Item table, std::string_view key);
    // Adds a `[[path]]` entry holding `body` (key-value lines, see DocumentWriter) after the last
    // entry of that array of tables and its sub-tables, or, when the array does not exist yet,
    // at the end of the document. A blank line goes before the new header.
    void append_array_table_entry(const std::vector<std::string>& path, std::string_view body);
    // Removes entry `index` of an array of tables, with its sub-tables.
    void remove_array_table_entry(Item array, std::size_t index);

    // For Items and errors.
    const detail::Node& node(detail::NodeId id, std::uint64_t generation) const;
    std::uint64_t generation() const { return generation_; }
    const std::shared_ptr<const std::string>& shared_text() const { return text_; }

private:
    struct Splice {
        Span range;
        std::string text;
    };

    Document(std::shared_ptr<const std::string> text, std::vector<detail::Node> nodes);
    const detail::Node& checked(Item item) const;
    void apply(std::vector<Splice> splices);
    std::vector<Span> removal_ranges(Item table, std::string_view key) const;
    Splice insertion(Item table, std::string_view key, std::string_view value_text) const;

    std::shared_ptr<const std::string> text_;
    std::vector<detail::Node> nodes_;
    std::uint64_t generation_ = 0;
};

} // namespace platform::toml
