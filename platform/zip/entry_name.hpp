#pragma once

#include <string>
#include <string_view>

namespace platform::zip {

// General-purpose flag bit 11: the entry's name is UTF-8. Names stored without it are in code page 437.
constexpr unsigned long utf8_name_flag = 0x800;

std::string decode_cp437(std::string_view bytes);

// A name is safe to use as a path when it holds no control character (NUL and line breaks
// included) and, with a leading `/` and `.`
// components ignored, never climbs above the archive's top through `..`.
bool is_safe_entry_name(std::string_view name);

} // namespace platform::zip
