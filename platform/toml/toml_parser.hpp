#pragma once

// The TOML 1.0 reader behind Document::parse. It fills the node arena; a fault unwinds as
// SyntaxFault, which the document turns into a TomlError.

#include "platform/toml/node.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::toml::detail {

struct SyntaxFault {
    std::string message;
    Span span;
};

struct KeySegment {
    std::string name;
    Span span;
};
using DottedKey = std::vector<KeySegment>;

// Where a key/value pair written in a table section sits: its lines, and the path of that table,
// which a duplicate key names. A pair in an inline table has neither.
struct KeyValuePlace {
    std::optional<KeyValueLines> lines;
    const std::vector<std::string>* section_path = nullptr;
};

class Parser {
public:
    Parser(std::string_view text, std::vector<Node>& nodes) : text_(text), nodes_(nodes) {}

    // The root table becomes node 0.
    void parse_document();

private:
    // Lines and tables (toml_parser_document.cpp).
    void parse_header_line();
    void parse_key_value_line();
    std::size_t finish_line(); // returns where the line's content ends
    DottedKey parse_key();
    KeySegment parse_simple_key();
    std::pair<DottedKey, NodeId> parse_key_and_value(std::size_t& decor_start);
    NodeId child_or_new_table(NodeId parent, const KeySegment& segment, TableKind kind);
    NodeId descend_for_header(const DottedKey& key);
    NodeId open_header_table(const DottedKey& key, Span header);
    NodeId open_array_entry(const DottedKey& key, Span header);
    void insert_key_value(NodeId table, const DottedKey& key, NodeId value, const KeyValuePlace& place);
    NodeId add_table(TableKind kind, std::optional<Span> span);
    void add_entry(NodeId table, EntryNode entry);

    // Strings, arrays and inline tables (toml_parser_values.cpp).
    NodeId parse_value();
    std::string parse_one_line_string(char quote);
    std::string parse_multiline_basic_string();
    std::string parse_multiline_literal_string();
    bool take_quote_run(char quote, std::string& out);
    void parse_escape(std::string& out);
    bool skip_line_ending_backslash();
    void take_string_char(std::string& out, const char* fault);
    NodeId parse_array();
    NodeId parse_inline_table();
    void skip_array_trivia();
    void enter_nesting();

    // Numbers and date-times (toml_parser_numbers.cpp).
    NodeId parse_number_or_datetime();
    NodeId parse_number();
    NodeId parse_datetime();
    bool read_digits(bool (*is_digit)(char), const char* fault);
    LocalDate read_date();
    LocalTime read_time();
    UtcOffset read_offset();
    int read_two_digits();
    int read_two_digits_then(char separator);

    // The cursor.
    bool at_end() const { return pos_ >= text_.size(); }
    char peek(std::size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }
    bool starts_with(std::string_view prefix) const { return text_.substr(pos_).starts_with(prefix); }
    void skip_blanks();
    bool skip_line_break();
    void skip_comment();
    [[noreturn]] void fail(std::string message) const { fail_at(std::move(message), pos_); }
    [[noreturn]] void fail_at(std::string message, std::size_t at) const;
    [[noreturn]] void fail_over(std::string message, Span span) const { throw SyntaxFault{std::move(message), span}; }

    NodeId add_node(Node node);
    Node& node(NodeId id) { return nodes_[id]; }
    TableNode& table(NodeId id) { return std::get<TableNode>(nodes_[id].data); }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::vector<Node>& nodes_;
    NodeId section_ = root_node; // the table that key-value lines go into
    std::size_t line_start_ = 0;
    std::size_t item_end_ = 0; // end of the previous key-value or header line
    bool seen_item_ = false;
    int depth_ = 0;
};

} // namespace platform::toml::detail
