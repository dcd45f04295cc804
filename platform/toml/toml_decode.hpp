#pragma once

// Typed reading of document values, with the messages of derived record readers:
// "invalid type: integer `5`, expected a string", "missing field `url`", … Each error carries the
// span of the offending value and, while it travels up through records, the keys that lead to it.

#include "platform/text/packed_texts.hpp"
#include "platform/toml/item.hpp"
#include "platform/toml/toml_error.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace platform::toml {

template <class T>
using Decoded = std::expected<T, TomlError>;

// What a value is, as a type fault names it: "string \"x\"", "integer `5`", "floating point `1.5`",
// "boolean `true`", "sequence", or "map" (tables and date-times).
std::string describe_unexpected(Item value);

// A fault at the value's span.
TomlError error_at(Item value, std::string description);
// "invalid type: {what the value is}, expected {expected}".
TomlError invalid_type(Item value, std::string_view expected);

Decoded<std::string> read_string(Item value);                   // expected "a string"
Decoded<bool> read_bool(Item value);                            // expected "a boolean"
Decoded<std::int64_t> read_i64(Item value);                     // expected "i64"
Decoded<std::uint64_t> read_u64(Item value);                    // expected "u64"; a negative one is an invalid value
Decoded<Item> read_table(Item value);                           // expected "a map"; any table
Decoded<std::vector<std::string>> read_string_list(Item value); // "a sequence" of "a string"
Decoded<text::PackedTexts> read_packed_string_list(Item value); // the same, packed

// An array read element by element; expected "a sequence".
template <class ReadElement>
auto read_list(Item value, ReadElement read_element)
    -> Decoded<std::vector<typename std::invoke_result_t<ReadElement, Item>::value_type>> {
    using Element = typename std::invoke_result_t<ReadElement, Item>::value_type;
    if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
    std::vector<Element> out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        auto element = read_element(value[i]);
        if (!element) return std::unexpected(std::move(element.error()));
        out.push_back(std::move(*element));
    }
    return out;
}

// "data did not match any variant of untagged enum {enum_name}" at the value's span.
TomlError untagged_mismatch(Item value, std::string_view enum_name);

// The first reader that accepts the value gives the result; when none does, the value fails with
// untagged_mismatch, without the single reasons.
template <class T>
Decoded<T> read_untagged(Item value, std::string_view enum_name,
                         std::initializer_list<std::function<Decoded<T>(Item)>> readers) {
    for (const auto& read : readers)
        if (auto result = read(value)) return result;
    return std::unexpected(untagged_mismatch(value, enum_name));
}

} // namespace platform::toml
