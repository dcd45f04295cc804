#pragma once

// Records read the way derived readers read structs: from a table key by key, or from an array
// by position in field order.

#include "platform/toml/toml_decode.hpp"

#include <functional>
#include <initializer_list>
#include <string_view>

namespace platform::toml {

enum class Presence {
    Required,  // missing from a table: "missing field `{}`"; missing from an array: invalid length
    Optional,  // may be missing from a table; an array must still reach it
    Defaulted, // may be missing from both
};

using FieldReader = std::function<std::expected<void, TomlError>(Item)>;

struct Field {
    std::string_view key;
    Presence presence;
    FieldReader read;
};

// Reads one record, `expecting` naming it in faults ("struct Index").
// - A table: its keys in document order; a key that names a field is read at once (so the first
//   faulty value in the document is the one reported) and any other key is ignored. Then the first
//   missing Required field, in field order, fails with "missing field `{}`" at the table.
// - An array: element i is field i; extra elements are ignored. The first missing field that is
//   not Defaulted fails with "invalid length {i}, expected {expecting} with {n} element(s)".
// - Anything else: "invalid type: {}, expected {expecting}".
// A fault inside a field's value gets the field's key added to its key path.
std::expected<void, TomlError> read_record(Item value, std::string_view expecting, std::initializer_list<Field> fields);

// A field reader that stores what `read` returns in `target`, which must outlive it.
template <class T, class Read>
FieldReader into(T& target, Read read) {
    return [&target, read](Item value) -> std::expected<void, TomlError> {
        auto result = read(value);
        if (!result) return std::unexpected(std::move(result.error()));
        target = std::move(*result);
        return {};
    };
}

} // namespace platform::toml
