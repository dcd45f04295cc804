/*
 * Builds the wording of decode errors in two steps: a found value is first described, then that
 * text is set into an invalid type or invalid value message. Scalars show their content, while
 * arrays and objects give one word whatever their size.
 */
#include "platform/json/unexpected.hpp"

#include "platform/json/float_text.hpp"
#include "platform/text/debug_quote.hpp"

#include <fmt/format.h>

namespace platform::json {

// Each kind is tested before its accessor, since std::get throws on the wrong alternative.
std::string describe_number(const Number& found) {
    if (found.is_unsigned()) return fmt::format("integer `{}`", found.as_unsigned());
    if (found.is_signed()) return fmt::format("integer `{}`", found.as_signed());
    return fmt::format("floating point `{}`", float_display(found.as_float()));
}

std::string describe_unexpected(const Value& found) {
    switch (found.kind()) {
    case Value::Kind::Null: return "null";
    case Value::Kind::Bool: return fmt::format("boolean `{}`", found.as_bool());
    case Value::Kind::Number: return describe_number(found.as_number());
    case Value::Kind::String: return "string " + text::debug_quote(found.as_string());
    case Value::Kind::Array: return "sequence";
    case Value::Kind::Object: return "map";
    }
    // Reached only when kind() matches none of the cases.
    return "map";
}

// Found "integer `5`" and expected "a string" give "invalid type: integer `5`, expected a string".
Error invalid_type(std::string_view found, std::string_view expected) {
    return Error::data(fmt::format("invalid type: {}, expected {}", found, expected));
}

Error invalid_value(std::string_view found, std::string_view expected) {
    return Error::data(fmt::format("invalid value: {}, expected {}", found, expected));
}

} // namespace platform::json
