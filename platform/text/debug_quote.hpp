#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::text {

// Whether combining marks (grapheme extenders) are escaped like characters that do not print, so
// that each shows as itself, or written unchanged as part of the character they extend.
enum class CombiningMarks { Escaped, Unchanged };

// A text in double quotes with the escapes \" \\ \t \r \n \0 and \u{…} for characters that
// do not print, as debug displays show it.
std::string debug_quote(std::string_view text, CombiningMarks marks = CombiningMarks::Escaped);

// `Some("x")` or `None`.
std::string debug_option(const std::optional<std::string>& value, CombiningMarks marks = CombiningMarks::Escaped);

// `["a", "b"]`; `[]` when empty.
std::string debug_list(const std::vector<std::string>& items);

} // namespace platform::text
