/*
 * Turns document items into C++ values, or into a TomlError that names what was found and what was
 * expected. The scalar readers try the item's typed getter and, on a mismatch, go through
 * `invalid_type`, which words the fault with `describe_unexpected` and places it with `error_at`.
 * List readers build on the scalar ones, so a bad element is reported at its own span.
 */
#include "platform/toml/toml_decode.hpp"

#include "platform/text/debug_quote.hpp"
#include "platform/toml/document.hpp"

#include <charconv>
#include <cmath>
#include <fmt/format.h>

namespace platform::toml {
namespace {

// Floats as a debug display shows them: the shortest digits, never an exponent, and a decimal
// point even for whole numbers ("1.0").
std::string describe_float(double number) {
    // NaN and the infinities are handled first, since they have no digits and the code below would
    // append ".0" to their names.
    if (std::isnan(number)) return "NaN";
    if (std::isinf(number)) return number < 0 ? "-inf" : "inf";
    // Fixed notation writes out every zero: the smallest positive double takes 326 characters and
    // the largest 309, so 512 hold any finite value.
    char buffer[512];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed);
    std::string out(buffer, end);
    // 1000.0 is converted to "1000" and becomes "1000.0"; 1.5 already has its point and stays.
    if (out.find('.') == std::string::npos) out += ".0";
    return out;
}

} // namespace

std::string describe_unexpected(Item value) {
    // Each getter is dereferenced unchecked, which holds because the case has just established the
    // kind it answers for.
    switch (value.kind()) {
    case ValueKind::String: return "string " + text::debug_quote(*value.as_string());
    case ValueKind::Integer: return fmt::format("integer `{}`", *value.as_integer());
    case ValueKind::Float: return fmt::format("floating point `{}`", describe_float(*value.as_float()));
    case ValueKind::Boolean: return fmt::format("boolean `{}`", *value.as_bool());
    case ValueKind::Array: return "sequence";
    case ValueKind::Datetime:
    case ValueKind::Table: return "map";
    }
    return "map";
}

TomlError error_at(Item value, std::string description) {
    // An item without a span, such as the root table, gives an error without a position; its
    // message then shows the keys instead of the faulty line.
    return TomlError(std::move(description), value.span(), value.document().shared_text());
}

TomlError invalid_type(Item value, std::string_view expected) {
    return error_at(value, fmt::format("invalid type: {}, expected {}", describe_unexpected(value), expected));
}

TomlError untagged_mismatch(Item value, std::string_view enum_name) {
    return error_at(value, fmt::format("data did not match any variant of untagged enum {}", enum_name));
}

Decoded<std::string> read_string(Item value) {
    if (const std::string* text = value.as_string()) return *text;
    return std::unexpected(invalid_type(value, "a string"));
}

Decoded<bool> read_bool(Item value) {
    if (const auto flag = value.as_bool()) return *flag;
    return std::unexpected(invalid_type(value, "a boolean"));
}

Decoded<std::int64_t> read_i64(Item value) {
    if (const auto number = value.as_integer()) return *number;
    return std::unexpected(invalid_type(value, "i64"));
}

Decoded<std::uint64_t> read_u64(Item value) {
    const auto number = value.as_integer();
    if (!number) return std::unexpected(invalid_type(value, "u64"));
    // The cast below would wrap -1 to 18446744073709551615, so negatives are refused first. Values
    // from 0 to the largest `std::int64_t` pass.
    if (*number < 0)
        return std::unexpected(error_at(value, fmt::format("invalid value: integer `{}`, expected u64", *number)));
    return static_cast<std::uint64_t>(*number);
}

Decoded<Item> read_table(Item value) {
    if (value.is_table()) return value;
    return std::unexpected(invalid_type(value, "a map"));
}

// The first bad element ends the reading: `["a", 5]` fails at the span of `5`, and the "a" already
// read is dropped.
Decoded<std::vector<std::string>> read_string_list(Item value) { return read_list(value, read_string); }

Decoded<text::PackedTexts> read_packed_string_list(Item value) {
    auto texts = read_string_list(value);
    if (!texts) return std::unexpected(std::move(texts.error()));
    return text::PackedTexts(*texts);
}

} // namespace platform::toml
