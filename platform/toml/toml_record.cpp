/*
 * Fills a record by handing the parts of a TOML value to the matching field readers, by key for a
 * table and by position for an array. The first fault stops the work and is returned, and fields
 * read before it keep what their readers have stored.
 */
#include "platform/toml/toml_record.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <vector>

namespace platform::toml {
namespace {

std::expected<void, TomlError> read_from_table(Item table, std::initializer_list<Field> fields) {
    std::vector<bool> seen(fields.size(), false);
    for (const auto& entry : table.entries()) {
        const auto field =
            std::find_if(fields.begin(), fields.end(), [&](const Field& f) { return f.key == entry.key; });
        if (field == fields.end()) continue;
        seen[static_cast<std::size_t>(field - fields.begin())] = true;
        if (auto read = field->read(entry.value); !read) {
            // Nested records fail from the inside out, so each level adds its own key around those
            // already there: a fault in `b` inside `a` gets `b` first and then `a`.
            read.error().add_outer_key(std::string(entry.key));
            return read;
        }
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Field& field = fields.begin()[i];
        if (!seen[i] && field.presence == Presence::Required)
            return std::unexpected(error_at(table, fmt::format("missing field `{}`", field.key)));
    }
    return {};
}

std::expected<void, TomlError> read_from_array(Item array, std::string_view expecting,
                                               std::initializer_list<Field> fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Field& field = fields.begin()[i];
        if (i < array.size()) {
            // No reader runs for a field that the array does not reach, so its target keeps the
            // value it had.
            if (auto read = field.read(array[i]); !read) return read;
        } else if (field.presence != Presence::Defaulted) {
            // With a Required, an Optional and a Defaulted field, an array of one element fails
            // with length 1, while two elements are enough.
            return std::unexpected(
                error_at(array, fmt::format("invalid length {}, expected {} with {} element{}", i, expecting,
                                            fields.size(), fields.size() == 1 ? "" : "s")));
        }
    }
    return {};
}

} // namespace

std::expected<void, TomlError> read_record(Item value, std::string_view expecting,
                                           std::initializer_list<Field> fields) {
    if (value.is_table()) return read_from_table(value, fields);
    if (value.is_array()) return read_from_array(value, expecting, fields);
    return std::unexpected(invalid_type(value, expecting));
}

} // namespace platform::toml
