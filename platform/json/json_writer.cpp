/*
 * Turns a sequence of calls, or a whole Value, into JSON text in compact or pretty style. Values
 * pass through before_value(), which places the comma and line break an array element needs, while
 * key() does so for object members; levels_ remembers the open arrays and objects. Text is
 * appended to out_, which is either the caller's string or the writer's own buffer for a sink.
 * That buffer is handed on once it reaches 64 KiB, and what remains waits for flush(), which also
 * reports an earlier failure of the sink.
 */
#include "platform/json/json_writer.hpp"

#include "platform/error/internal_error.hpp"
#include "platform/json/float_text.hpp"

#include <array>
#include <charconv>

namespace platform::json {
namespace {

// Text is handed to a sink once this much has gathered.
constexpr std::size_t kFlushSize = 64 * 1024;

// The escape of each byte, empty when the byte is written as it is.
const std::array<std::string, 256> kEscapes = [] {
    std::array<std::string, 256> escapes{};
    constexpr char kHex[] = "0123456789abcdef";
    for (int c = 0; c < 0x20; ++c)
        escapes[c] = std::string("\\u00") + kHex[c >> 4] + kHex[c & 0xF];
    escapes['"'] = "\\\"";
    escapes['\\'] = "\\\\";
    escapes['\b'] = "\\b";
    escapes['\t'] = "\\t";
    escapes['\n'] = "\\n";
    escapes['\f'] = "\\f";
    escapes['\r'] = "\\r";
    return escapes;
}();

template <class Integer>
void append_integer(std::string& out, Integer value) {
    // The longest 64-bit integers take 20 characters, so to_chars cannot run out of room.
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    out.append(digits.data(), end);
}

} // namespace

Writer::Writer(std::string& out, Style style) : out_(out), style_(style) {}

Writer::Writer(Sink& sink, Style style) : out_(buffer_), sink_(&sink), style_(style) {}

void Writer::new_line() {
    out_ += '\n';
    out_.append(levels_.size() * 2, ' ');
}

// Separates an array element from the one before; an object member is separated by key().
void Writer::before_value() {
    // A member's value follows its key on the same line, and a top-level value has nothing before
    // it to be separated from.
    if (levels_.empty() || levels_.back().is_object) return;
    Level& level = levels_.back();
    if (!level.empty) out_ += ',';
    level.empty = false;
    if (style_ == Style::Pretty) new_line();
}

void Writer::begin(char open, bool is_object) {
    before_value();
    out_ += open;
    levels_.push_back(Level{is_object});
}

void Writer::end(char close) {
    if (levels_.empty() || levels_.back().is_object != (close == '}')) {
        throw InternalError(std::string("JSON writer closed with `") + close + "` a value it had not opened");
    }
    const bool empty = levels_.back().empty;
    levels_.pop_back();
    // The level is already popped, so the bracket closing an array at depth 2 is indented by 2
    // spaces, like the line that opened it. An empty array stays [] on one line.
    if (style_ == Style::Pretty && !empty) new_line();
    out_ += close;
    pass_on_if_full();
}

void Writer::begin_object() { begin('{', true); }
void Writer::end_object() { end('}'); }
void Writer::begin_array() { begin('[', false); }
void Writer::end_array() { end(']'); }

void Writer::key(std::string_view key) {
    if (levels_.empty() || !levels_.back().is_object) throw InternalError("JSON writer got a key outside an object");
    Level& level = levels_.back();
    if (!level.empty) out_ += ',';
    level.empty = false;
    if (style_ == Style::Pretty) new_line();
    out_ += '"';
    append_escaped(key);
    out_ += style_ == Style::Pretty ? "\": " : "\":";
}

void Writer::null() {
    before_value();
    out_ += "null";
    pass_on_if_full();
}

void Writer::boolean(bool value) {
    before_value();
    out_ += value ? "true" : "false";
    pass_on_if_full();
}

void Writer::number(const Number& value) {
    before_value();
    if (value.is_unsigned()) {
        append_integer(out_, value.as_unsigned());
    } else if (value.is_signed()) {
        append_integer(out_, value.as_signed());
    } else {
        append_float_json(out_, value.as_float());
    }
    pass_on_if_full();
}

void Writer::string(std::string_view value) {
    before_value();
    out_ += '"';
    append_escaped(value);
    out_ += '"';
    pass_on_if_full();
}

void Writer::append_escaped(std::string_view text) {
    std::size_t run_start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The cast keeps bytes above 0x7f from giving a negative index where char is signed.
        const std::string& escape = kEscapes[static_cast<unsigned char>(text[i])];
        if (escape.empty()) continue;
        // Unescaped runs are copied in one piece: for a"b the quote at index 1 appends a and then
        // its escape, and the last append adds b from index 2.
        out_.append(text, run_start, i - run_start);
        out_ += escape;
        run_start = i + 1;
    }
    out_.append(text, run_start);
}

void Writer::value(const Value& value) {
    switch (value.kind()) {
    case Value::Kind::Null: null(); return;
    case Value::Kind::Bool: boolean(value.as_bool()); return;
    case Value::Kind::Number: number(value.as_number()); return;
    case Value::Kind::String: string(value.as_string()); return;
    case Value::Kind::Array:
        begin_array();
        for (const Value& item : value.as_array())
            this->value(item);
        end_array();
        return;
    case Value::Kind::Object:
        begin_object();
        for (const auto& [member_key, member] : value.as_object()) {
            key(member_key);
            this->value(member);
        }
        end_object();
        return;
    }
}

void Writer::pass_on_if_full() {
    // The result can be dropped here because flush() keeps the failure in failure_ and returns it
    // again on the next call.
    if (sink_ && buffer_.size() >= kFlushSize) (void)flush();
}

Result<void> Writer::flush() {
    // After a failure nothing more goes to the sink, but the buffer is still cleared, so it does
    // not keep growing.
    if (sink_ && !failure_ && !buffer_.empty()) {
        auto written = sink_->write(buffer_);
        if (!written) failure_ = written.error();
    }
    buffer_.clear();
    if (failure_) return std::unexpected(Error::io(failure_));
    return {};
}

std::string to_compact_string(const Value& value) {
    std::string out;
    // No flush is needed, as this writer appends straight to the string.
    Writer(out, Writer::Style::Compact).value(value);
    return out;
}

std::string to_pretty_string(const Value& value) {
    std::string out;
    Writer(out, Writer::Style::Pretty).value(value);
    return out;
}

} // namespace platform::json
