/*
 * Turns values into TOML text and gathers the lines of a document in one string. `render_value`
 * picks a renderer by the alternative a value holds, and arrays and inline tables call back into
 * it for their elements, so nested values also come out on one line. Strings and quoted keys end
 * up in `append_string`, which checks the UTF-8 and escapes. `DocumentWriter` appends to `text_`,
 * so the order of the calls is the order of the lines.
 */
#include "platform/toml/toml_writer.hpp"

#include "platform/error/internal_error.hpp"
#include "platform/text/utf8.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fmt/format.h>

namespace platform::toml {
namespace {

// An empty key is not bare, so `render_key` writes it as `""`. Letters beyond ASCII fail the
// ranges too and get the key quoted.
bool is_bare_key(std::string_view key) {
    if (key.empty()) return false;
    for (const char c : key) {
        const bool bare =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!bare) return false;
    }
    return true;
}

// The shortest text that reads back as the same number, always with a point or an exponent.
std::string render_float(double number) {
    // NaN compares false with everything, so its sign has to come from `signbit` and not from
    // `number < 0`.
    if (std::isnan(number)) return std::signbit(number) ? "-nan" : "nan";
    if (std::isinf(number)) return number < 0 ? "-inf" : "inf";
    // The shortest form of a double takes at most 24 characters, as in `-1.7976931348623157e+308`,
    // so the buffer cannot run out.
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
    std::string out(buffer, end);
    // `to_chars` writes 3.0 as `3`, which TOML would read back as an integer; with the suffix it
    // is `3.0`. A text such as `1e+30` already has its exponent and stays.
    if (out.find_first_of(".e") == std::string::npos) out += ".0";
    return out;
}

std::string render_array(const Array& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i == 0 ? "" : ", ") + render_value(items[i]);
    return out + "]";
}

std::string render_inline_table(const Table& table) {
    // Without this case an empty table would come out with two spaces between its braces.
    if (table.empty()) return "{}";
    std::string out = "{ ";
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& [key, value] = table.entries()[i];
        out += (i == 0 ? "" : ", ") + render_key(key) + " = " + render_value(value);
    }
    return out + " }";
}

} // namespace

std::string render_string(std::string_view text) {
    std::string out;
    append_string(out, text);
    return out;
}

void append_string(std::string& out, std::string_view text) {
    // Checked before the first append, so a throw here leaves `out` as this call found it.
    if (!text::is_valid_utf8(text)) throw InternalError("a TOML string must be valid UTF-8");
    out += '"';
    // Most texts need no escape: they go in whole.
    const auto needs_escape = [](char c) {
        // The cast matters where `char` is signed: bytes from 0x80 up would be negative there and
        // count as below 0x20.
        return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    };
    const auto first = std::find_if(text.begin(), text.end(), needs_escape);
    out.append(text.begin(), first);
    // From the first special character on, the text goes in byte by byte. When there is none,
    // `first` is the end and the loop does not run.
    for (const char c : std::string_view(first, text.end())) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                out += fmt::format("\\u{:04X}", static_cast<unsigned>(c));
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

std::string render_key(std::string_view key) { return is_bare_key(key) ? std::string(key) : render_string(key); }

std::string render_dotted_key(const std::vector<std::string>& path) {
    std::string out;
    for (const auto& key : path) {
        // Even an empty key adds its two quotes, so a non-empty `out` means that a key came before
        // and a dot is due.
        if (!out.empty()) out += '.';
        out += render_key(key);
    }
    return out;
}

std::string render_value(const Value& value) {
    // `T` is the alternative held, and the branches for other types are dropped at compile time. A
    // new alternative of `Value::Data` needs a branch of its own here, or its instantiation would
    // end without a return.
    return std::visit(
        [](const auto& data) -> std::string {
            using T = std::decay_t<decltype(data)>;
            if constexpr (std::is_same_v<T, std::string>) return render_string(data);
            if constexpr (std::is_same_v<T, std::int64_t>) return std::to_string(data);
            if constexpr (std::is_same_v<T, double>) return render_float(data);
            if constexpr (std::is_same_v<T, bool>) return data ? "true" : "false";
            if constexpr (std::is_same_v<T, Datetime>) return to_string(data);
            if constexpr (std::is_same_v<T, Array>) return render_array(data);
            if constexpr (std::is_same_v<T, Table>) return render_inline_table(data);
        },
        value.data());
}

std::string render_multiline_array(std::span<const Value> elements) {
    if (elements.empty()) return "[]";
    std::string out = "[\n";
    for (const Value& element : elements)
        out += "    " + render_value(element) + ",\n";
    return out + "]";
}

void DocumentWriter::comment(std::string_view text) {
    // A line break would end the comment and make the rest of the text a TOML line of its own. The
    // whole text is checked before anything is appended.
    for (const char c : text)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F)
            throw InternalError("a TOML comment must be one line without control characters");
    text_ += fmt::format("# {}\n", text);
}

void DocumentWriter::blank_line() { text_ += '\n'; }

// A table given as `value` comes out inline, as `key = { a = 1 }`, not as a section with a header.
void DocumentWriter::key_value(std::string_view key, const Value& value) {
    text_ += render_key(key) + " = " + render_value(value) + "\n";
}

void DocumentWriter::key_multiline_array(std::string_view key, std::span<const Value> elements) {
    text_ += render_key(key) + " = " + render_multiline_array(elements) + "\n";
}

void DocumentWriter::key_string(std::string_view key, std::string_view text) {
    text_ += render_key(key);
    text_ += " = ";
    append_string(text_, text);
    text_ += '\n';
}

namespace {

// Serves both overloads of `key_multiline_strings`: `Texts` needs `empty()` and elements that
// convert to `std::string_view`.
template <class Texts>
void append_multiline_strings(std::string& out, std::string_view key, const Texts& texts) {
    out += render_key(key);
    if (texts.empty()) {
        out += " = []\n";
        return;
    }
    out += " = [\n";
    for (const std::string_view text : texts) {
        out += "    ";
        append_string(out, text);
        // TOML allows a comma after the last element of an array, so the last text needs no
        // special case.
        out += ",\n";
    }
    out += "]\n";
}

} // namespace

void DocumentWriter::key_multiline_strings(std::string_view key, std::span<const std::string> texts) {
    append_multiline_strings(text_, key, texts);
}

void DocumentWriter::key_multiline_strings(std::string_view key, const text::PackedTexts& texts) {
    append_multiline_strings(text_, key, texts);
}

void DocumentWriter::array_table_header(const std::vector<std::string>& path) {
    text_ += "[[" + render_dotted_key(path) + "]]\n";
}

} // namespace platform::toml
