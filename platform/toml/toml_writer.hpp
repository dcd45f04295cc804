#pragma once

#include "platform/text/packed_texts.hpp"
#include "platform/toml/toml_value.hpp"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::toml {

// A basic string in double quotes. Every character that TOML does not allow as itself is escaped:
// `"` and `\`, the short escapes \b \t \n \f \r, and other control characters as \uXXXX. The text
// must be valid UTF-8 (InternalError otherwise: no TOML string could hold it).
std::string render_string(std::string_view text);
// The same, appended to `out`.
void append_string(std::string& out, std::string_view text);

// A bare key when the key allows it (ASCII letters, digits, `_`, `-`), else a quoted one.
std::string render_key(std::string_view key);
// Keys joined by dots, as in a header.
std::string render_dotted_key(const std::vector<std::string>& path);

// A value on one line: arrays as `[a, b]`, tables as inline tables `{ k = v, l = w }`.
std::string render_value(const Value& value);

// An array with one element per line, each indented by four spaces and followed by a comma:
// "[\n    a,\n    b,\n]". An empty array is "[]".
std::string render_multiline_array(std::span<const Value> elements);

// Builds a new document (or the body of an array-of-tables entry) line by line in the layout of
// the generated files: `key = value` lines, lists one element per line, `[[…]]` headers.
class DocumentWriter {
public:
    void comment(std::string_view text); // "# text"
    void blank_line();
    void key_value(std::string_view key, const Value& value);
    void key_multiline_array(std::string_view key, std::span<const Value> elements);
    // The same for a text and a list of texts, without making values of them.
    void key_string(std::string_view key, std::string_view text);
    void key_multiline_strings(std::string_view key, std::span<const std::string> texts);
    void key_multiline_strings(std::string_view key, const text::PackedTexts& texts);
    void array_table_header(const std::vector<std::string>& path);

    const std::string& text() const { return text_; }
    std::string take() { return std::move(text_); }

private:
    std::string text_;
};

} // namespace platform::toml
