#pragma once

#include "platform/json/json_error.hpp"
#include "platform/json/json_value.hpp"
#include "platform/json/number.hpp"
#include "platform/json/sink.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::json {

// Writes JSON text as it is produced, compact (no whitespace) or pretty (one member or element
// per line, two spaces per level, `"key": value`, `{}` and `[]` when empty). Strings are escaped
// as `\"`, `\\`, `\b`, `\t`, `\n`, `\f`, `\r` and `\u00XX` for other control characters;
// everything else, non-ASCII included, is written as it is.
//
// The caller emits a well-formed sequence: inside an object, key() before every value. A key
// outside an object or an unbalanced end is a bug and throws InternalError.
class Writer {
public:
    enum class Style { Compact, Pretty };

    // Appends to `out`; nothing can fail.
    Writer(std::string& out, Style style);
    // Buffers and passes the text on to `sink` in large pieces; call flush() at the end. After a
    // failure of the sink, the rest is dropped and flush() reports the failure.
    Writer(Sink& sink, Style style);
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void begin_object();
    void key(std::string_view key);
    void end_object();
    void begin_array();
    void end_array();

    void null();
    void boolean(bool value);
    void number(const Number& value);
    void string(std::string_view value);
    void value(const Value& value);

    Result<void> flush();

private:
    struct Level {
        bool is_object;
        bool empty = true;
    };

    void before_value();
    void begin(char open, bool is_object);
    void end(char close);
    void new_line();
    void append_escaped(std::string_view text);
    void pass_on_if_full();

    std::string buffer_;
    std::string& out_;
    Sink* sink_ = nullptr;
    Style style_;
    std::vector<Level> levels_;
    ErrorPtr failure_;
};

std::string to_compact_string(const Value& value);
// The pretty text, without a final line feed.
std::string to_pretty_string(const Value& value);

} // namespace platform::json
