/*
 * Turns JSON bytes into typed values, whole value trees or raw text in one forward pass. A typed
 * read skips whitespace, looks at the next byte without consuming it, and then parses the value or
 * reports what stands there instead. Arrays and objects go through compound(), which hands the
 * visitor an access object and runs the closing step afterwards, so a visitor must leave the
 * closing byte unread. ValueParser walks values of unknown shape through the same methods, so all
 * nesting draws on one depth counter. Malformed input comes back as an error result.
 */
#include "platform/json/decoder.hpp"

#include "platform/json/unexpected.hpp"
#include "platform/text/debug_quote.hpp"
#include "platform/text/utf8.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <fmt/format.h>
#include <limits>
#include <system_error>
#include <variant>

namespace platform::json {
namespace {

constexpr int kEnd = ByteReader::kEnd;

constexpr std::string_view kEofList = "EOF while parsing a list";
constexpr std::string_view kEofObject = "EOF while parsing an object";
constexpr std::string_view kEofString = "EOF while parsing a string";
constexpr std::string_view kEofValue = "EOF while parsing a value";
constexpr std::string_view kExpectedColon = "expected `:`";
constexpr std::string_view kExpectedListCommaOrEnd = "expected `,` or `]`";
constexpr std::string_view kExpectedObjectCommaOrEnd = "expected `,` or `}`";
constexpr std::string_view kExpectedIdent = "expected ident";
constexpr std::string_view kExpectedValue = "expected value";
constexpr std::string_view kInvalidEscape = "invalid escape";
constexpr std::string_view kInvalidNumber = "invalid number";
constexpr std::string_view kNumberOutOfRange = "number out of range";
constexpr std::string_view kInvalidCodePoint = "invalid unicode code point";
constexpr std::string_view kControlCharacter = "control character (\\u0000-\\u001F) found while parsing a string";
constexpr std::string_view kKeyMustBeString = "key must be a string";
constexpr std::string_view kLoneLeadingSurrogate = "lone leading surrogate in hex escape";
constexpr std::string_view kTrailingComma = "trailing comma";
constexpr std::string_view kTrailingCharacters = "trailing characters";
constexpr std::string_view kUnexpectedEndOfHexEscape = "unexpected end of hex escape";
constexpr std::string_view kRecursionLimit = "recursion limit exceeded";

// Takes an int so that kEnd, which is -1, can be passed and answers false.
bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Bytes that end a plain run inside a string: the quote, the backslash and control characters.
constexpr std::array<bool, 256> kStringStop = [] {
    std::array<bool, 256> stop{};
    for (int c = 0; c < 0x20; ++c)
        stop[c] = true;
    stop['"'] = true;
    stop['\\'] = true;
    return stop;
}();

int hex_digit(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`"
std::string one_of(std::span<const std::string_view> words) {
    if (words.empty()) return "there are no variants";
    if (words.size() == 1) return fmt::format("`{}`", words[0]);
    if (words.size() == 2) return fmt::format("`{}` or `{}`", words[0], words[1]);
    std::string out = "one of ";
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) out += ", ";
        out += fmt::format("`{}`", words[i]);
    }
    return out;
}

std::unexpected<Error> fail(Error error) { return std::unexpected(std::move(error)); }

} // namespace

// Reads one value whole (Keep) or only checks it (skipping), with the same messages either way.
template <bool Keep>
struct ValueParser {
    using Out = std::conditional_t<Keep, Value, std::monostate>;

    Decoder& d;
    // One buffer for the string values of the whole walk, cleared before each. Skipping fills it
    // too, because the UTF-8 check in parse_string() works on the decoded text.
    std::string scratch;

    // Chooses by the first byte, which is still unconsumed when a branch starts: literal() and
    // string() discard it, the containers leave it for compound(), and parse_number() reads it as
    // part of the number. Containers call back into here for their items, so the recursion goes as
    // deep as the input nests, until enter() refuses.
    Result<Out> parse() {
        const int c = d.skip_whitespace();
        switch (c) {
        case kEnd: return fail(d.ended(kEofValue));
        case 'n': return literal("ull", Value(nullptr));
        case 't': return literal("rue", Value(true));
        case 'f': return literal("alse", Value(false));
        case '"': return string();
        case '[': return array();
        case '{': return object();
        default: break;
        }
        if (c != '-' && !is_digit(c)) return fail(d.syntax(kExpectedValue));
        auto number = d.parse_number();
        if (!number) return fail(number.error());
        return keep(Value(*number));
    }

    static Out keep(Value&& value) {
        if constexpr (Keep) {
            return std::move(value);
        } else {
            return Out{};
        }
    }

    Result<Out> literal(std::string_view rest, Value value) {
        d.reader_.discard();
        if (auto r = d.expect_rest(rest); !r) return fail(r.error());
        return keep(std::move(value));
    }

    Result<Out> string() {
        d.reader_.discard();
        scratch.clear();
        if (auto r = d.parse_string(scratch); !r) return fail(r.error());
        return keep(Value(scratch));
    }

    Result<Out> array() {
        Array items;
        auto visited = d.sequence("a sequence", [&](SeqAccess& seq) -> Result<void> {
            for (;;) {
                auto more = seq.next_element();
                if (!more) return fail(more.error());
                if (!*more) return {};
                auto item = parse();
                if (!item) return fail(item.error());
                if constexpr (Keep) items.push_back(std::move(*item));
            }
        });
        if (!visited) return fail(visited.error());
        return keep(Value(std::move(items)));
    }

    Result<Out> object() {
        Object members;
        auto visited = d.object("a map", [&](MapAccess& map) -> Result<void> {
            std::string key;
            for (;;) {
                auto more = map.next_key(key);
                if (!more) return fail(more.error());
                if (!*more) return {};
                if (auto r = map.begin_value(); !r) return r;
                auto member = parse();
                if (!member) return fail(member.error());
                // A repeated key keeps the later value: `{"a":1,"a":2}` gives 2. The moved-from
                // key can be used again because next_key() clears it before writing.
                if constexpr (Keep) members.insert_or_assign(std::move(key), std::move(*member));
            }
        });
        if (!visited) return fail(visited.error());
        return keep(Value(std::move(members)));
    }
};

// True means an element follows, and the caller must read exactly one value before asking again,
// or the next call finds that value where a comma belongs. The closing `]` is only looked at, as
// end_seq() consumes it. For `[1,2]` the calls stop at `1`, at `2` and at `]`.
Result<bool> SeqAccess::next_element() {
    Decoder& d = decoder_;
    const int c = d.skip_whitespace();
    if (c == kEnd) return fail(d.ended(kEofList));
    if (c == ']') return false;
    if (first_) {
        first_ = false;
        return true;
    }
    if (c != ',') return fail(d.syntax(kExpectedListCommaOrEnd));
    d.reader_.discard();
    const int after = d.skip_whitespace();
    if (after == ']') return fail(d.syntax(kTrailingComma));
    if (after == kEnd) return fail(d.ended(kEofValue));
    return true;
}

// On true the key is decoded and its closing quote consumed, but the colon is still unread:
// begin_value() or skip_value() must come next. On false the `}` stays for end_map().
Result<bool> MapAccess::next_key(std::string& key) {
    Decoder& d = decoder_;
    int c = d.skip_whitespace();
    if (c == kEnd) return fail(d.ended(kEofObject));
    if (c == '}') return false;
    if (first_) {
        first_ = false;
    } else {
        if (c != ',') return fail(d.syntax(kExpectedObjectCommaOrEnd));
        d.reader_.discard();
        c = d.skip_whitespace();
        if (c == '}') return fail(d.syntax(kTrailingComma));
        if (c == kEnd) return fail(d.ended(kEofValue));
    }
    if (c != '"') return fail(d.syntax(kKeyMustBeString));
    d.reader_.discard();
    key.clear();
    if (auto r = d.parse_string(key); !r) return fail(r.error());
    return true;
}

Result<void> MapAccess::begin_value() { return decoder_.parse_colon(); }

Result<void> MapAccess::skip_value() {
    if (auto r = begin_value(); !r) return r;
    return decoder_.skip();
}

Decoder::Decoder(ByteSource& source, bool with_positions) : reader_(source), with_positions_(with_positions) {}

// Leaves the byte it returns unconsumed, so a second call at the same spot gives the same answer.
// The position already counts that byte, which puts a syntax error raised next on the offending
// byte.
int Decoder::skip_whitespace() {
    for (;;) {
        const int c = reader_.peek();
        if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return c;
        reader_.discard();
    }
}

Error Decoder::syntax(std::string_view text) const { return Error::syntax(std::string(text), position()); }

// The reader gives kEnd both at the end of the input and after a failed read, so the stored
// failure is checked first; otherwise a failed read would be reported as truncated input.
Error Decoder::ended(std::string_view text) const {
    if (reader_.failure()) return Error::io(reader_.failure());
    return Error::eof(std::string(text), position());
}

Error Decoder::positioned(Error error) const {
    if (with_positions_) error.set_position_if_unset(position());
    return error;
}

// Checks the letters after a first one already consumed. The byte that differs is consumed as
// well, so the error lies on it: `nuxl` fails at `x`.
Result<void> Decoder::expect_rest(std::string_view rest) {
    for (const char expected : rest) {
        const int c = reader_.next();
        if (c == kEnd) return fail(ended(kEofValue));
        if (c != static_cast<unsigned char>(expected)) return fail(syntax(kExpectedIdent));
    }
    return {};
}

// Checks the number grammar byte by byte while building both the text for from_chars and an exact
// integer. Integers that fit in 64 bits stay exact; a fraction, an exponent or a larger integer
// makes a double. The byte after the number is only peeked at, so a comma or bracket is still
// there for the caller.
Result<Number> Decoder::parse_number() {
    number_text_.clear();
    const bool negative = reader_.peek() == '-';
    if (negative) {
        reader_.discard();
        number_text_ += '-';
    }
    int c = reader_.next();
    if (c == kEnd) return fail(ended(kEofValue));
    if (!is_digit(c)) return fail(syntax(kInvalidNumber));
    number_text_ += static_cast<char>(c);
    const bool integer_part_zero = c == '0';
    // A leading zero must stand alone: `0`, `0.5` and `0e1` pass, `01` fails.
    if (integer_part_zero && is_digit(reader_.peek())) return fail(syntax(kInvalidNumber));

    std::uint64_t significand = static_cast<std::uint64_t>(c - '0');
    bool beyond_64_bits = false;
    std::int64_t integer_digits = 1;
    for (c = reader_.peek(); is_digit(c); c = reader_.peek()) {
        reader_.discard();
        number_text_ += static_cast<char>(c);
        ++integer_digits;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, as the product could wrap around. After 1844674407370955161 a
        // 5 gives the largest 64-bit value, while a 6 lowers the bound to 1844674407370955160 and
        // sets the flag. Once set it stays set, and further digits no longer change the
        // significand.
        if (significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) beyond_64_bits = true;
        if (!beyond_64_bits) significand = significand * 10 + digit;
    }

    bool is_float = beyond_64_bits;
    bool nonzero = !integer_part_zero;
    std::int64_t fraction_zeros = 0; // zeros between the point and the first other digit
    if (c == '.') {
        reader_.discard();
        number_text_ += '.';
        is_float = true;
        c = reader_.peek();
        if (!is_digit(c)) return fail(c == kEnd ? ended(kEofValue) : syntax(kInvalidNumber));
        for (; is_digit(c); c = reader_.peek()) {
            reader_.discard();
            number_text_ += static_cast<char>(c);
            if (!nonzero && c == '0') ++fraction_zeros;
            if (c != '0') nonzero = true;
        }
    }

    std::int64_t exponent = 0;
    if (c == 'e' || c == 'E') {
        reader_.discard();
        number_text_ += 'e';
        is_float = true;
        bool positive_exponent = true;
        c = reader_.peek();
        if (c == '+' || c == '-') {
            reader_.discard();
            positive_exponent = c == '+';
            number_text_ += static_cast<char>(c);
        }
        c = reader_.next();
        if (c == kEnd) return fail(ended(kEofValue));
        if (!is_digit(c)) return fail(syntax(kInvalidNumber));
        number_text_ += static_cast<char>(c);
        std::int32_t magnitude = c - '0';
        for (c = reader_.peek(); is_digit(c); c = reader_.peek()) {
            reader_.discard();
            const int digit = c - '0';
            if (magnitude > (std::numeric_limits<std::int32_t>::max() - digit) / 10) {
                // An exponent beyond 32 bits: infinite unless the number is zero or tiny.
                if (nonzero && positive_exponent) return fail(syntax(kNumberOutOfRange));
                // The remaining digits are consumed although they no longer matter, or the next
                // read would start in the middle of the number. `0e99999999999` ends here as 0.0.
                while (is_digit(reader_.peek()))
                    reader_.discard();
                return Number(negative ? -0.0 : 0.0);
            }
            magnitude = magnitude * 10 + digit;
            number_text_ += static_cast<char>(c);
        }
        exponent = positive_exponent ? magnitude : -static_cast<std::int64_t>(magnitude);
    }

    if (!is_float) {
        constexpr std::uint64_t kMinMagnitude = std::uint64_t{1} << 63;
        if (!negative) return Number(significand);
        // The integer types have no negative zero, so `-0` becomes a double.
        if (significand == 0) return Number(-0.0);
        // 2^63 does not fit a positive int64_t, so it cannot be cast and negated like the smaller
        // magnitudes below. From -9223372036854775809 down the number becomes a double.
        if (significand == kMinMagnitude) return Number(std::numeric_limits<std::int64_t>::min());
        if (significand < kMinMagnitude) return Number(-static_cast<std::int64_t>(significand));
        return Number(-static_cast<double>(significand));
    }

    double result = 0;
    const auto parsed = std::from_chars(number_text_.data(), number_text_.data() + number_text_.size(), result);
    if (parsed.ec == std::errc::result_out_of_range) {
        // from_chars reports too large and too small with the same code and leaves the result
        // unset, so the power of ten of the first nonzero digit decides. `12e400` has leading 1
        // and a sum of 401, and fails; `0.001e-400` has fraction_zeros 2, leading -3 and a sum of
        // -403, and becomes zero with its sign kept.
        const std::int64_t leading = integer_part_zero ? -(fraction_zeros + 1) : integer_digits - 1;
        if (leading + exponent > 0) return fail(syntax(kNumberOutOfRange));
        result = negative ? -0.0 : 0.0;
    }
    return Number(result);
}

// Starts after the opening quote and consumes the closing one. `out` must be empty on entry, since
// the UTF-8 check covers all of it. Plain bytes are copied in runs straight from the buffer; a run
// that reaches the end of the buffer goes round again for more, and getting none means the string
// was never closed.
Result<void> Decoder::parse_string(std::string& out) {
    unsigned char high_bits = 0;
    for (;;) {
        const std::string_view chunk = reader_.available();
        if (chunk.empty()) return fail(ended(kEofString));
        std::size_t run = 0;
        while (run < chunk.size() && !kStringStop[static_cast<unsigned char>(chunk[run])]) {
            // Gathers the top bits so that a string of plain ASCII bytes skips the UTF-8 check.
            // Escapes need no check, as parse_unicode_escape() lets no lone surrogate through to
            // append_utf8().
            high_bits |= static_cast<unsigned char>(chunk[run]);
            ++run;
        }
        out.append(chunk.data(), run);
        // advance() must not cross a line feed, and the run cannot hold one because control
        // characters stop it.
        reader_.advance(run);
        if (run == chunk.size()) continue;
        const int c = reader_.next();
        if (c == '"') {
            // Checked once over the whole string, because a multi-byte character can be split
            // between two buffers and would look broken in either half.
            if ((high_bits & 0x80) != 0 && !text::is_valid_utf8(out)) return fail(syntax(kInvalidCodePoint));
            return {};
        }
        if (c != '\\') return fail(syntax(kControlCharacter));
        if (auto r = parse_escape(out); !r) return r;
    }
}

Result<void> Decoder::parse_escape(std::string& out) {
    const int c = reader_.next();
    switch (c) {
    case kEnd: return fail(ended(kEofString));
    case '"': out += '"'; return {};
    case '\\': out += '\\'; return {};
    case '/': out += '/'; return {};
    case 'b': out += '\b'; return {};
    case 'f': out += '\f'; return {};
    case 'n': out += '\n'; return {};
    case 'r': out += '\r'; return {};
    case 't': out += '\t'; return {};
    case 'u': break;
    default: return fail(syntax(kInvalidEscape));
    }
    auto code_point = parse_unicode_escape();
    if (!code_point) return fail(code_point.error());
    text::append_utf8(out, *code_point);
    return {};
}

Result<char32_t> Decoder::parse_unicode_escape() {
    auto first = parse_hex4();
    if (!first) return fail(first.error());
    if (*first >= 0xDC00 && *first <= 0xDFFF) return fail(syntax(kLoneLeadingSurrogate));
    if (*first < 0xD800 || *first > 0xDBFF) return static_cast<char32_t>(*first);
    // A leading surrogate must be followed by the escape of a trailing one.
    for (const char expected : {'\\', 'u'}) {
        const int c = reader_.next();
        if (c == kEnd) return fail(ended(kEofString));
        if (c != expected) return fail(syntax(kUnexpectedEndOfHexEscape));
    }
    auto second = parse_hex4();
    if (!second) return fail(second.error());
    if (*second < 0xDC00 || *second > 0xDFFF) return fail(syntax(kLoneLeadingSurrogate));
    return static_cast<char32_t>(0x10000 + ((*first - 0xD800) << 10) + (*second - 0xDC00));
}

// Reads all four bytes before judging them, so input that ends inside the escape is reported as
// ended even after a bad digit, and a bad digit is reported at the fourth byte. `00e9` gives 0xE9.
Result<std::uint16_t> Decoder::parse_hex4() {
    std::array<int, 4> digits{};
    for (int& digit : digits) {
        const int c = reader_.next();
        if (c == kEnd) return fail(ended(kEofString));
        digit = hex_digit(c);
    }
    std::uint16_t value = 0;
    for (const int digit : digits) {
        if (digit < 0) return fail(syntax(kInvalidEscape));
        value = static_cast<std::uint16_t>(value * 16 + digit);
    }
    return value;
}

// Expects the first byte of the unwanted value to be still unconsumed. A scalar is parsed so that
// the message can describe it, and if it is malformed its own error wins. A container is only
// named and stays unread, and a byte that starts no value is a syntax error.
Error Decoder::invalid_type_here(std::string_view expected) {
    const int c = reader_.peek();
    std::string found;
    if (c == 'n' || c == 't' || c == 'f' || c == '"' || c == '-' || is_digit(c)) {
        auto scalar = ValueParser<true>{*this, {}}.parse();
        if (!scalar) return scalar.error();
        found = describe_unexpected(*scalar);
    } else if (c == '[') {
        found = "sequence";
    } else if (c == '{') {
        found = "map";
    } else {
        return syntax(kExpectedValue);
    }
    return positioned(invalid_type(found, expected));
}

// Lowers the counter first and fails on reaching zero: with 2 left one more level opens, with 1
// left it is refused. The refused level is given back here because compound() then returns without
// calling leave().
Result<void> Decoder::enter() {
    if (--remaining_depth_ == 0) {
        ++remaining_depth_;
        return fail(syntax(kRecursionLimit));
    }
    return {};
}

// Runs after the visitor, which must have taken all the elements. If it read only the `1` of
// `[1,2]`, the comma is consumed, the `2` is seen and the error is trailing characters; for `[1,]`
// it is a trailing comma.
Result<void> Decoder::end_seq() {
    const int c = skip_whitespace();
    if (c == ']') {
        reader_.discard();
        return {};
    }
    if (c == kEnd) return fail(ended(kEofList));
    if (c == ',') {
        reader_.discard();
        if (skip_whitespace() == ']') return fail(syntax(kTrailingComma));
    }
    return fail(syntax(kTrailingCharacters));
}

Result<void> Decoder::end_map() {
    const int c = skip_whitespace();
    if (c == '}') {
        reader_.discard();
        return {};
    }
    if (c == kEnd) return fail(ended(kEofObject));
    return fail(syntax(c == ',' ? kTrailingComma : kTrailingCharacters));
}

Result<void> Decoder::parse_colon() {
    const int c = skip_whitespace();
    if (c == ':') {
        reader_.discard();
        return {};
    }
    return fail(c == kEnd ? ended(kEofObject) : syntax(kExpectedColon));
}

// A visitor that succeeds is not enough: the closing byte must follow, so the result of the
// closing step becomes the answer. Syntax and input errors, and data errors that already have a
// position, go back unchanged with no closing step.
Result<void> Decoder::finish(Result<void> visited, Result<void> (Decoder::*closing)()) {
    if (visited) return (this->*closing)();
    // A data error found inside takes the position after the closing step, which still runs.
    if (visited.error().category() == Error::Category::Data && !visited.error().position()) {
        (void)(this->*closing)();
        return fail(positioned(std::move(visited.error())));
    }
    return visited;
}

Result<std::string> Decoder::string(std::string_view expected) {
    const int c = skip_whitespace();
    if (c == kEnd) return fail(ended(kEofValue));
    if (c != '"') return fail(invalid_type_here(expected));
    reader_.discard();
    std::string out;
    if (auto r = parse_string(out); !r) return fail(r.error());
    return out;
}

Result<bool> Decoder::boolean(std::string_view expected) {
    const int c = skip_whitespace();
    if (c == kEnd) return fail(ended(kEofValue));
    if (c != 't' && c != 'f') return fail(invalid_type_here(expected));
    reader_.discard();
    if (auto r = expect_rest(c == 't' ? "rue" : "alse"); !r) return fail(r.error());
    return c == 't';
}

// The kind is judged before the range, so `2.0` is an invalid type even where 2 would do. With
// bounds of 0 and 255, `256` and `-1` are invalid values. parse_number() makes signed integers
// only from negative ones, so is_signed() here means below zero.
Result<std::uint64_t> Decoder::unsigned_integer(std::string_view expected, std::uint64_t min, std::uint64_t max) {
    auto number = number_of_kind(expected);
    if (!number) return fail(number.error());
    if (number->is_float()) return fail(positioned(invalid_type(describe_number(*number), expected)));
    if (number->is_signed() || number->as_unsigned() < min || number->as_unsigned() > max) {
        return fail(positioned(invalid_value(describe_number(*number), expected)));
    }
    return number->as_unsigned();
}

Result<std::int64_t> Decoder::signed_integer(std::string_view expected, std::int64_t min, std::int64_t max) {
    auto number = number_of_kind(expected);
    if (!number) return fail(number.error());
    if (number->is_float()) return fail(positioned(invalid_type(describe_number(*number), expected)));
    // A nonnegative number is held as unsigned, so max is cast for the comparison. It needs max >=
    // 0 beside it: a max of -1 would be cast to 18446744073709551615 and admit every such number.
    const bool fits = number->is_signed() ? number->as_signed() >= min && number->as_signed() <= max
                                          : number->as_unsigned() <= static_cast<std::uint64_t>(max) && max >= 0;
    if (!fits) return fail(positioned(invalid_value(describe_number(*number), expected)));
    return number->is_signed() ? number->as_signed() : static_cast<std::int64_t>(number->as_unsigned());
}

// Integers are accepted too, so `3` gives 3.0.
Result<double> Decoder::floating(std::string_view expected) {
    auto number = number_of_kind(expected);
    if (!number) return fail(number.error());
    return number->to_double();
}

Result<Number> Decoder::number_of_kind(std::string_view expected) {
    const int c = skip_whitespace();
    if (c == kEnd) return fail(ended(kEofValue));
    if (c != '-' && !is_digit(c)) return fail(invalid_type_here(expected));
    return parse_number();
}

// False leaves the value unread, so the caller can go on to read it as something else. The end of
// the input also answers false, and is left for the next read to report.
Result<bool> Decoder::null() {
    if (skip_whitespace() != 'n') return false;
    reader_.discard();
    if (auto r = expect_rest("ull"); !r) return fail(r.error());
    return true;
}

Result<Value> Decoder::value() { return ValueParser<true>{*this, {}}.parse(); }

Result<void> Decoder::skip() {
    auto skipped = ValueParser<false>{*this, {}}.parse();
    if (!skipped) return fail(skipped.error());
    return {};
}

Result<std::string> Decoder::raw_value() {
    // Whitespace goes first so that the text starts at the value: `  [1, 2] ,` gives `[1, 2]`,
    // with the inner space kept.
    skip_whitespace();
    reader_.begin_capture();
    auto skipped = skip();
    // Ends the capture before looking at the outcome, or a malformed value would leave the reader
    // recording.
    std::string text = reader_.end_capture();
    if (!skipped) return fail(skipped.error());
    return text;
}

// The opening byte is consumed only after the kind and the depth are checked, and each container
// gets its own access object, so the first-item state of an outer one survives the inner ones.
// leave() runs whether or not the visitor failed, so the depth is right again for the closing step
// and later reads.
template <class Access>
Result<void> Decoder::compound(char open, std::string_view expected, FunctionRef<Result<void>(Access&)> visit,
                               Result<void> (Decoder::*closing)()) {
    const int c = skip_whitespace();
    if (c == kEnd) return fail(ended(kEofValue));
    if (c != open) return fail(invalid_type_here(expected));
    if (auto r = enter(); !r) return r;
    reader_.discard();
    Access access(*this);
    auto visited = visit(access);
    leave();
    return finish(std::move(visited), closing);
}

Result<void> Decoder::sequence(std::string_view expected, FunctionRef<Result<void>(SeqAccess&)> visit) {
    return compound<SeqAccess>('[', expected, visit, &Decoder::end_seq);
}

Result<void> Decoder::object(std::string_view expected, FunctionRef<Result<void>(MapAccess&)> visit) {
    return compound<MapAccess>('{', expected, visit, &Decoder::end_map);
}

Result<void> Decoder::record(std::string_view expected, FunctionRef<Result<void>(MapAccess&)> as_map,
                             FunctionRef<Result<void>(SeqAccess&)> as_seq) {
    const int c = skip_whitespace();
    if (c == '[') return sequence(expected, as_seq);
    if (c == '{') return object(expected, as_map);
    if (c == kEnd) return fail(ended(kEofValue));
    return fail(invalid_type_here(expected));
}

// Takes the word as a string or as the only key of an object whose value is null, so `"red"` and
// `{"red":null}` give the same index into `words`.
Result<std::size_t> Decoder::word(std::span<const std::string_view> words) {
    const int c = skip_whitespace();
    if (c == kEnd) return fail(ended(kEofValue));
    if (c == '{') return word_in_object(words);
    if (c != '"') return fail(syntax(kExpectedValue));
    reader_.discard();
    std::string found;
    if (auto r = parse_string(found); !r) return fail(r.error());
    return match_word(found, words);
}

Result<std::size_t> Decoder::word_in_object(std::span<const std::string_view> words) {
    std::size_t index = 0;
    auto visited = object("enum", [&](MapAccess& map) -> Result<void> {
        std::string key;
        auto found = map.next_key(key);
        if (!found) return fail(found.error());
        if (!*found) return fail(positioned(invalid_type("map", "variant identifier")));
        auto matched = match_word(key, words);
        if (!matched) return fail(matched.error());
        index = *matched;
        if (auto r = map.begin_value(); !r) return r;
        auto is_null = null();
        if (!is_null) return fail(is_null.error());
        if (!*is_null) return fail(skip_whitespace() == kEnd ? ended(kEofValue) : invalid_type_here("unit"));
        // The `}` is left for end_map() to consume; a comma here would start a second member and
        // is refused.
        const int after = skip_whitespace();
        if (after == kEnd) return fail(ended(kEofObject));
        if (after != '}') return fail(syntax(kExpectedValue));
        return {};
    });
    if (!visited) return fail(visited.error());
    return index;
}

Result<std::size_t> Decoder::match_word(const std::string& found, std::span<const std::string_view> words) const {
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] == found) return i;
    }
    return fail(positioned(Error::data(fmt::format("unknown variant `{}`, expected {}", found, one_of(words)))));
}

Result<void> Decoder::end() {
    if (skip_whitespace() != kEnd) return fail(syntax(kTrailingCharacters));
    // kEnd may also stand for a failed read, so the failure is looked up before the input counts
    // as complete.
    if (reader_.failure()) return fail(Error::io(reader_.failure()));
    return {};
}

} // namespace platform::json
