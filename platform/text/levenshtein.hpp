#pragma once

#include <cstddef>
#include <string_view>

namespace platform::text {

// Edit distance between two UTF-8 texts, counted over Unicode scalar values.
std::size_t levenshtein(std::string_view a, std::string_view b);

// Number of Unicode scalar values in valid UTF-8.
std::size_t code_point_count(std::string_view text);

} // namespace platform::text
