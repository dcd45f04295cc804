/*
 * Turns TOML text into a flat list of nodes that refer to each other by id, working line by line:
 * header lines choose the current section, and key-value lines put their value into it. All
 * reading goes through one cursor, pos_. A parsed key is first a list of segments and then a path
 * of tables that are found or created, and the TableKind stored in a table decides which later
 * lines may still add to it. line_start_, item_end_ and seen_item_ carry the layout from line to
 * line, so that entries and sections know which text they cover.
 */
#include "platform/toml/toml_parser.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace platform::toml::detail {
namespace {

bool is_bare_key_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Gives the first `count` names of the key. `count` must not exceed key.size(), as the index is
// not checked here.
std::vector<std::string> names(const DottedKey& key, std::size_t count) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(key[i].name);
    return out;
}

// `section_path` null: the key is in an inline table.
std::string duplicate_key(const std::string& key, const std::vector<std::string>* section_path) {
    if (!section_path) return fmt::format("duplicate key `{}`", key);
    if (section_path->empty()) return fmt::format("duplicate key `{}` in document root", key);
    return fmt::format("duplicate key `{}` in table `{}`", key, fmt::join(*section_path, "."));
}

const char* type_name(const Node& node) {
    // The variant index is cast straight to ValueKind, so the alternatives of node.data and the
    // enumerators must stay in the same order.
    switch (static_cast<ValueKind>(node.data.index())) {
    case ValueKind::String: return "string";
    case ValueKind::Integer: return "integer";
    case ValueKind::Float: return "float";
    case ValueKind::Boolean: return "boolean";
    case ValueKind::Datetime: return "datetime";
    case ValueKind::Array: return std::get<ArrayNode>(node.data).of_tables ? "array of tables" : "array";
    case ValueKind::Table: return std::get<TableNode>(node.data).kind == TableKind::Inline ? "inline table" : "table";
    }
    return "value";
}

// `index` is the segment where the walk got stuck, and the message shows the key up to and
// including it: for `a.b.c` with index 1 it names `a.b`.
std::string extend_wrong_type(const DottedKey& key, std::size_t index, const Node& node) {
    return fmt::format("dotted key `{}` attempted to extend non-table type ({})", fmt::join(names(key, index + 1), "."),
                       type_name(node));
}

} // namespace

void Parser::parse_document() {
    nodes_.clear();
    // The root must be the first node added after the clear: it gets id 0, and table(root_node) is
    // used just below.
    add_table(TableKind::Root, std::nullopt);
    // A UTF-8 byte order mark takes three bytes and belongs to no line, so the first line and the
    // root's body start after it.
    if (starts_with("\xEF\xBB\xBF")) pos_ = 3;
    line_start_ = item_end_ = table(root_node).body_end = pos_;
    while (!at_end()) {
        skip_blanks();
        const char c = peek();
        if (at_end()) break;
        if (c == '#') {
            skip_comment();
            finish_line();
        } else if (c == '\n' || c == '\r') {
            finish_line();
        } else if (c == '[') {
            parse_header_line();
        } else {
            parse_key_value_line();
        }
    }
}

// Ends a line after its content: blanks, an optional comment, then a line break or the end of the
// text. The offset returned lies after the comment but before the line break, while line_start_
// moves past the break.
std::size_t Parser::finish_line() {
    skip_blanks();
    if (peek() == '#') skip_comment();
    const std::size_t content_end = pos_;
    if (!at_end() && !skip_line_break()) fail("expected newline, `#`");
    line_start_ = pos_;
    return content_end;
}

void Parser::parse_key_value_line() {
    const std::size_t line_start = line_start_;
    // The block also takes in blank and comment lines since the previous item. In `a=1`, `# c`,
    // `b=2` on three lines, the entry for `b` gets block start 4, line start 8 and end 12. The
    // first item of a document has no previous one, so its block starts at its own line and leaves
    // out comments above it.
    const std::size_t block_start = seen_item_ ? item_end_ : line_start;
    std::size_t decor_start = 0;
    const auto [key, value] = parse_key_and_value(decor_start);
    const std::size_t content_end = finish_line();
    // The decorated span runs from just after `=` to the end of a trailing comment: for `a = 1 #
    // x` it is 3 to 9, while the value's own span is 4 to 5.
    node(value).decorated = Span{decor_start, content_end};

    const KeyValueLines lines{block_start, line_start, pos_};
    // Copied rather than referred to, since insert_key_value may add nodes while it still needs
    // the path for its fault message.
    const std::vector<std::string> section_path = table(section_).path;
    insert_key_value(section_, key, value, {lines, &section_path});
    table(section_).body_end = pos_;
    item_end_ = pos_;
    seen_item_ = true;
}

// Opens the section that the following key-value lines go into. The table is found or created
// before the rest of the line is checked, so a duplicate header is reported ahead of stray text
// after the bracket.
void Parser::parse_header_line() {
    const std::size_t block_start = seen_item_ ? item_end_ : line_start_;
    const std::size_t start = pos_;
    // The two brackets must touch: in `[ [a]]` a single bracket is taken, and parse_key then fails
    // on the second one.
    const bool array = starts_with("[[");
    pos_ += array ? 2 : 1;
    skip_blanks();
    const DottedKey key = parse_key();
    skip_blanks();
    if (array) {
        if (!starts_with("]]")) fail("invalid table header\nexpected `.`, `]]`");
        pos_ += 2;
    } else {
        if (peek() != ']') fail("invalid table header\nexpected `.`, `]`");
        ++pos_;
    }
    const Span header{start, pos_};
    const NodeId opened = array ? open_array_entry(key, header) : open_header_table(key, header);
    finish_line();

    // Looked up by id once all nodes for this header exist. The path is set here even for a table
    // that an earlier, longer header created implicitly, because such a table has had no path of
    // its own so far.
    TableNode& section = table(opened);
    section.path = names(key, key.size());
    section.block_start = block_start;
    // The body ends after the header line for now; parse_key_value_line moves the end on with each
    // entry it adds to the section.
    section.body_end = pos_;
    section_ = opened;
    item_end_ = pos_;
    seen_item_ = true;
}

// `key = value`, noting where the text after `=` begins.
std::pair<DottedKey, NodeId> Parser::parse_key_and_value(std::size_t& decor_start) {
    DottedKey key = parse_key();
    skip_blanks();
    if (peek() != '=') fail("expected `.`, `=`");
    ++pos_;
    decor_start = pos_;
    // Only blanks are skipped, so a value has to begin on the same line as its `=`; a line break
    // here makes parse_value fail.
    skip_blanks();
    return {std::move(key), parse_value()};
}

// Reads segments joined by dots, with blanks allowed around each dot. The result holds at least
// one segment, which is what lets callers use key.back() unchecked.
DottedKey Parser::parse_key() {
    DottedKey key{parse_simple_key()};
    while (true) {
        const std::size_t before = pos_;
        skip_blanks();
        if (peek() != '.') {
            // No dot follows, so the blanks are given back and pos_ stays right behind the last
            // segment; callers skip the blanks themselves.
            pos_ = before;
            return key;
        }
        ++pos_;
        skip_blanks();
        key.push_back(parse_simple_key());
    }
}

// A quoted key may be empty and has its escapes resolved, while its span still covers the quotes.
// A bare key needs at least one character.
KeySegment Parser::parse_simple_key() {
    const std::size_t start = pos_;
    if (peek() == '"' || peek() == '\'') {
        std::string name = parse_one_line_string(peek());
        return {std::move(name), Span{start, pos_}};
    }
    while (!at_end() && is_bare_key_char(peek()))
        ++pos_;
    if (pos_ == start) fail("invalid key");
    return {std::string(text_.substr(start, pos_ - start)), Span{start, pos_}};
}

// The table that a header's last key goes into: missing tables on the way are created implicitly;
// an array of tables leads into its last entry.
NodeId Parser::descend_for_header(const DottedKey& key) {
    NodeId current = root_node;
    // Stops before the last segment, which the caller handles: `[a.b.c]` creates `a` and `a.b`
    // where they are missing and returns `a.b`.
    for (std::size_t i = 0; i + 1 < key.size(); ++i) {
        const NodeId child = child_or_new_table(current, key[i], TableKind::Implicit);
        const Node& next = node(child);
        if (const auto* sub = std::get_if<TableNode>(&next.data); sub && sub->kind != TableKind::Inline) {
            current = child;
        } else if (const auto* array = std::get_if<ArrayNode>(&next.data); array && array->of_tables) {
            // Such an array has an entry by now, because open_array_entry appends one as soon as
            // it has created the array.
            current = array->items.back();
        } else {
            fail_over("invalid table header\n" + extend_wrong_type(key, i, next), key[i].span);
        }
    }
    return current;
}

// A header may define a table once. After `[a.b]`, `[a]` is still allowed, as `a` is merely
// Implicit; it then becomes Header, keeps its entry `b`, and a second `[a]` is a duplicate.
NodeId Parser::open_header_table(const DottedKey& key, Span header) {
    const NodeId parent = descend_for_header(key);
    const KeySegment& last = key.back();
    if (const EntryNode* entry = table(parent).find(last.name)) {
        auto* existing = std::get_if<TableNode>(&node(entry->value).data);
        if (!existing || existing->kind != TableKind::Implicit) {
            const auto parent_path = names(key, key.size() - 1);
            fail_over("invalid table header\n" + duplicate_key(last.name, &parent_path), last.span);
        }
        existing->kind = TableKind::Header;
        node(entry->value).span = header;
        node(entry->value).decorated = header;
        return entry->value;
    }
    const NodeId created = add_table(TableKind::Header, header);
    add_entry(parent, EntryNode{last.name, last.span, created, std::nullopt});
    return created;
}

// The first `[[x]]` creates the array and each further one appends a table to it. A plain array
// value, which has of_tables false, is refused like any other existing key.
NodeId Parser::open_array_entry(const DottedKey& key, Span header) {
    const NodeId parent = descend_for_header(key);
    const KeySegment& last = key.back();
    NodeId array_id = 0;
    if (const EntryNode* entry = table(parent).find(last.name)) {
        const auto* array = std::get_if<ArrayNode>(&node(entry->value).data);
        if (!array || !array->of_tables) {
            const auto parent_path = names(key, key.size() - 1);
            fail_over("invalid table header\n" + duplicate_key(last.name, &parent_path), last.span);
        }
        array_id = entry->value;
    } else {
        array_id = add_node(Node{std::nullopt, Span{}, ArrayNode{{}, true}});
        add_entry(parent, EntryNode{last.name, last.span, array_id, std::nullopt});
    }
    const NodeId created = add_table(TableKind::ArrayEntry, header);
    // The array is fetched again by its id after add_table, so no pointer into the node list is
    // held while the list grows.
    std::get<ArrayNode>(node(array_id).data).items.push_back(created);
    return created;
}

// Dotted keys create tables of their own, and may only go on through tables that dotted keys
// created: a table defined elsewhere is closed to them.
void Parser::insert_key_value(NodeId current, const DottedKey& key, NodeId value, const KeyValuePlace& place) {
    for (std::size_t i = 0; i + 1 < key.size(); ++i) {
        const NodeId child = child_or_new_table(current, key[i], TableKind::Dotted);
        const Node& next = node(child);
        const auto* sub = std::get_if<TableNode>(&next.data);
        if (!sub) fail_over(extend_wrong_type(key, i, next), key[i].span);
        // With `a.b = 1` and then `a.c = 2`, the second line goes on through the Dotted table `a`.
        // Had `a` come from a header or an inline table, it would end here.
        if (sub->kind != TableKind::Dotted) fail_over(duplicate_key(key[i].name, nullptr), key[i].span);
        current = child;
    }
    const KeySegment& last = key.back();
    if (table(current).find(last.name)) fail_over(duplicate_key(last.name, place.section_path), last.span);
    // The line range goes to the last segment's entry; tables made along the way are entered
    // without one.
    add_entry(current, EntryNode{last.name, last.span, value, place.lines});
}

// The value under `segment`, or a new table of `kind` when the key is not there yet.
NodeId Parser::child_or_new_table(NodeId parent, const KeySegment& segment, TableKind kind) {
    // An existing value is returned whatever its type, so the callers check what they got before
    // going on through it.
    if (const EntryNode* entry = table(parent).find(segment.name)) return entry->value;
    const NodeId created = add_table(kind, std::nullopt);
    add_entry(parent, EntryNode{segment.name, segment.span, created, std::nullopt});
    return created;
}

NodeId Parser::add_table(TableKind kind, std::optional<Span> span) {
    TableNode created;
    created.kind = kind;
    // Without a span the table has an empty decorated range; parse_inline_table fills in both once
    // it has read the closing brace.
    return add_node(Node{span, span.value_or(Span{}), std::move(created)});
}

// Does not check for duplicates: callers must have looked the key up first.
void Parser::add_entry(NodeId id, EntryNode entry) {
    TableNode& target = table(id);
    // The index entry comes before the push, since the current size is the position the new entry
    // will take and entry.key is still needed before the move.
    target.index.emplace(entry.key, target.entries.size());
    target.entries.push_back(std::move(entry));
}

NodeId Parser::add_node(Node created) {
    nodes_.push_back(std::move(created));
    return static_cast<NodeId>(nodes_.size() - 1);
}

void Parser::skip_blanks() {
    while (peek() == ' ' || peek() == '\t')
        ++pos_;
}

bool Parser::skip_line_break() {
    if (peek() == '\n') {
        ++pos_;
        return true;
    }
    if (peek() == '\r' && peek(1) == '\n') {
        pos_ += 2;
        return true;
    }
    return false;
}

// Stops in front of the line break and leaves it to the caller. A carriage return without a line
// feed does not end the comment but is a fault, like other control characters.
void Parser::skip_comment() {
    ++pos_;
    while (!at_end() && peek() != '\n') {
        if (peek() == '\r' && peek(1) == '\n') return;
        std::string ignored;
        take_string_char(ignored, "invalid comment");
    }
}

// Marks one byte, cut off at the end of the text, so a fault at the very end gets an empty span.
void Parser::fail_at(std::string message, std::size_t at) const {
    throw SyntaxFault{std::move(message), Span{at, std::min(at + 1, text_.size())}};
}

} // namespace platform::toml::detail
