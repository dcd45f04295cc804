#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::text {

bool is_valid_utf8(std::string_view bytes);

// Replaces every invalid sequence with U+FFFD, as a lossy display of foreign bytes.
std::string to_utf8_lossy(std::string_view bytes);

// Decodes the code point at `pos` of valid UTF-8 and advances `pos` past it.
char32_t next_code_point(std::string_view text, std::size_t& pos);

void append_utf8(std::string& out, char32_t code_point);
// Every code point of the text, as `next_code_point` reads them.
std::vector<char32_t> code_points(std::string_view text);

} // namespace platform::text
