#pragma once

#include "platform/json/json_error.hpp"
#include "platform/json/json_value.hpp"

#include <string>
#include <string_view>

namespace platform::json {

// What a decoder found instead of what it expected, in the reader's words: `null`,
// "boolean `true`", "integer `5`", "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string describe_unexpected(const Value& found);
std::string describe_number(const Number& found);

// "invalid type: {found}, expected {expected}"
Error invalid_type(std::string_view found, std::string_view expected);
// "invalid value: {found}, expected {expected}"
Error invalid_value(std::string_view found, std::string_view expected);

} // namespace platform::json
