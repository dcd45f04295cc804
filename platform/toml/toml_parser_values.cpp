/*
 * Reads a value at the cursor: strings, booleans, arrays and inline tables here, with numbers and
 * dates handed on. parse_value picks the reader from the first character, and arrays and inline
 * tables call back into it for their contents, with depth_ counting how deep they stand inside
 * each other. The string readers share helpers for escapes, quote runs and plain characters, which
 * append the decoded text to the caller's buffer and move the cursor. Containers get their final
 * span once the closing bracket has been read.
 */
#include "platform/toml/toml_parser.hpp"

#include "platform/text/utf8.hpp"

namespace platform::toml::detail {
namespace {

// Nesting deeper than this is refused rather than risking the stack.
constexpr int max_nesting = 128;

// Length of the UTF-8 sequence at `pos`, or 0 when it is not valid UTF-8.
std::size_t utf8_sequence_length(std::string_view text, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t length = 0;
    char32_t cp = 0;
    // 0xC0 and 0xC1 are left out because they could only begin an overlong form of an ASCII
    // character.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
    } else {
        return 0;
    }
    if (pos + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (next & 0x3F);
    }
    // Indexed by length, this refuses characters written with more bytes than they need: E0 80 80
    // decodes to 0, below 0x800. A good sequence such as E2 82 AC decodes to 0x20AC and returns 3.
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < smallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

NodeId Parser::parse_value() {
    const std::size_t start = pos_;
    // The argument is evaluated before the body runs, so by then pos_ is behind the value, while
    // start still marks its first character.
    auto scalar = [&](auto value) {
        const Span span{start, pos_};
        return add_node(Node{span, span, std::move(value)});
    };
    switch (peek()) {
    case '"': return scalar(starts_with("\"\"\"") ? parse_multiline_basic_string() : parse_one_line_string('"'));
    case '\'': return scalar(starts_with("'''") ? parse_multiline_literal_string() : parse_one_line_string('\''));
    case '[': return parse_array();
    case '{': return parse_inline_table();
    case 't':
        if (!starts_with("true")) break;
        pos_ += 4;
        return scalar(true);
    case 'f':
        if (!starts_with("false")) break;
        pos_ += 5;
        return scalar(false);
    // `inf` and `nan` count as numbers, hence the two letters next to the signs.
    case 'i':
    case 'n':
    case '+':
    case '-': return parse_number();
    default:
        if (peek() >= '0' && peek() <= '9') return parse_number_or_datetime();
        break;
    }
    fail("invalid string\nexpected `\"`, `'`");
}

// A string on one line: basic strings know escapes, literal ones do not.
std::string Parser::parse_one_line_string(char quote) {
    const bool basic = quote == '"';
    const std::string fault = basic ? "invalid basic string" : "invalid literal string";
    ++pos_;
    std::string out;
    while (true) {
        // A carriage return ends the line here even without a line feed, so neither can get into
        // the string.
        if (at_end() || peek() == '\n' || peek() == '\r') fail(fault + "\nexpected `" + quote + "`");
        if (peek() == quote) {
            ++pos_;
            return out;
        }
        if (basic && peek() == '\\') {
            // parse_escape consumes the character after the backslash too, so an escaped quote is
            // not taken for the closing one.
            parse_escape(out);
        } else {
            take_string_char(out, fault.c_str());
        }
    }
}

std::string Parser::parse_multiline_basic_string() {
    pos_ += 3;
    skip_line_break(); // a line break right after the opening quotes is not part of the text
    std::string out;
    while (true) {
        if (at_end()) fail("invalid multiline basic string\nexpected `\"\"\"`");
        if (peek() == '"') {
            if (take_quote_run('"', out)) return out;
        } else if (peek() == '\\') {
            // The line-ending form is tried first, because a backslash followed by a blank or a
            // line break is no escape and parse_escape would refuse it.
            if (!skip_line_ending_backslash()) parse_escape(out);
        } else if (skip_line_break()) {
            // Both kinds of line break are stored as a single line feed, whatever the document
            // uses.
            out += '\n';
        } else {
            take_string_char(out, "invalid multiline basic string");
        }
    }
}

std::string Parser::parse_multiline_literal_string() {
    pos_ += 3;
    skip_line_break();
    std::string out;
    while (true) {
        if (at_end()) fail("invalid multiline literal string\nexpected `'''`");
        if (peek() == '\'') {
            if (take_quote_run('\'', out)) return out;
        } else if (skip_line_break()) {
            out += '\n';
        } else {
            take_string_char(out, "invalid multiline literal string");
        }
    }
}

// Quotes inside a multi-line string: one or two are text; three close the string, and up to two
// more right before them are text too. Returns whether the string is closed.
bool Parser::take_quote_run(char quote, std::string& out) {
    std::size_t quotes = 0;
    // Five is the longest run that can belong to one string: two quotes of text and three that
    // close it. Five quotes give two of text, four give one, and a sixth is left unread for the
    // caller.
    while (peek(quotes) == quote && quotes < 5)
        ++quotes;
    pos_ += quotes;
    out.append(quotes >= 3 ? quotes - 3 : quotes, quote);
    return quotes >= 3;
}

// A backslash that ends a line drops the line break and all blanks and line breaks after it.
bool Parser::skip_line_ending_backslash() {
    std::size_t ahead = 1;
    while (peek(ahead) == ' ' || peek(ahead) == '\t')
        ++ahead;
    if (peek(ahead) != '\n' && !(peek(ahead) == '\r' && peek(ahead + 1) == '\n')) return false;
    pos_ += ahead;
    while (true) {
        if (peek() == ' ' || peek() == '\t') {
            ++pos_;
        } else if (!skip_line_break()) {
            return true;
        }
    }
}

void Parser::parse_escape(std::string& out) {
    const std::size_t start = pos_;
    ++pos_;
    const char c = peek();
    switch (c) {
    case 'b': out += '\b'; break;
    case 't': out += '\t'; break;
    case 'n': out += '\n'; break;
    case 'f': out += '\f'; break;
    case 'r': out += '\r'; break;
    case '"': out += '"'; break;
    case '\\': out += '\\'; break;
    case 'u':
    case 'U': {
        const std::size_t digits = c == 'u' ? 4 : 8;
        const char* fault = c == 'u' ? "invalid unicode 4-digit hex code" : "invalid unicode 8-digit hex code";
        char32_t cp = 0;
        // pos_ stays on the `u` while the digits are read ahead of it. Eight hex digits fill 32
        // bits exactly, so cp cannot overflow before the range check.
        for (std::size_t i = 1; i <= digits; ++i) {
            const int digit = hex_value(peek(i));
            if (digit < 0) fail_at(fault, pos_ + i);
            cp = cp * 16 + static_cast<char32_t>(digit);
        }
        // Values above the Unicode range and surrogates are refused, since neither can be encoded
        // as UTF-8. The span covers the whole escape with its backslash, six characters for the
        // short form.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) fail_over(fault, Span{start, pos_ + digits + 1});
        text::append_utf8(out, cp);
        pos_ += digits;
        break;
    }
    default: fail("invalid escape sequence\nexpected `b`, `f`, `n`, `r`, `t`, `u`, `U`, `\\`, `\"`");
    }
    // Steps over the letter of a short escape, or over the last hex digit, where the addition
    // above has left the cursor.
    ++pos_;
}

// One character of a string or comment: tab and printable characters; control characters and
// invalid UTF-8 are faults.
void Parser::take_string_char(std::string& out, const char* fault) {
    const auto c = static_cast<unsigned char>(peek());
    if (c < 0x80) {
        // Line breaks fail here as control characters, so callers that allow them must take them
        // beforehand.
        if ((c < 0x20 && c != '\t') || c == 0x7F) fail(fault);
        out += static_cast<char>(c);
        ++pos_;
        return;
    }
    const std::size_t length = utf8_sequence_length(text_, pos_);
    if (length == 0) fail("invalid UTF-8");
    out.append(text_.substr(pos_, length));
    pos_ += length;
}

NodeId Parser::parse_array() {
    enter_nesting();
    const std::size_t start = pos_;
    ++pos_;
    std::vector<NodeId> items;
    while (true) {
        skip_array_trivia();
        // Tested at the start of each round, which allows both an empty array and a comma after
        // the last item, as in `[1, 2,]`.
        if (peek() == ']') break;
        if (at_end()) fail("invalid array\nexpected `]`");
        items.push_back(parse_value());
        skip_array_trivia();
        if (peek() == ',') {
            ++pos_;
        } else if (peek() == ']') {
            break;
        } else {
            fail("invalid array\nexpected `]`");
        }
    }
    ++pos_;
    // Each normal exit has to undo the count made by enter_nesting; otherwise arrays that stand
    // side by side would add up to the limit.
    --depth_;
    const Span span{start, pos_};
    return add_node(Node{span, span, ArrayNode{std::move(items), false}});
}

void Parser::skip_array_trivia() {
    while (true) {
        skip_blanks();
        if (peek() == '#') {
            // The comment stops before its line break, which the next round takes.
            skip_comment();
        } else if (!skip_line_break()) {
            return;
        }
    }
}

NodeId Parser::parse_inline_table() {
    enter_nesting();
    const std::size_t start = pos_;
    ++pos_;
    // The table is created before its contents because each pair is inserted as soon as it has
    // been read.
    const NodeId created = add_table(TableKind::Inline, std::nullopt);
    skip_blanks();
    if (peek() == '}') {
        ++pos_;
    } else {
        while (true) {
            // After a comma another key must follow, so `{a = 1,}` fails in parse_key. Only blanks
            // are skipped between the parts, so a line break there is a fault too.
            skip_blanks();
            std::size_t decor_start = 0;
            const auto [key, value] = parse_key_and_value(decor_start);
            skip_blanks();
            // Takes in the blanks on both sides of the value: in `{ a = 1 }` the range is 5 to 8,
            // up to the brace.
            node(value).decorated = Span{decor_start, pos_};
            insert_key_value(created, key, value, {});
            if (peek() == ',') {
                ++pos_;
            } else if (peek() == '}') {
                ++pos_;
                break;
            } else {
                fail("invalid inline table\nexpected `}`");
            }
        }
    }
    --depth_;
    node(created).span = node(created).decorated = Span{start, pos_};
    return created;
}

void Parser::enter_nesting() {
    // Arrays and inline tables share the count: level 128 is accepted and level 129 fails.
    if (++depth_ > max_nesting) fail("recursion limit exceeded");
}

} // namespace platform::toml::detail
