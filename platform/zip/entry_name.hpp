#pragma once

#include <string>
#include <string_view>

namespace platform::zip {

// Names stored without the UTF-8 flag are in code page 437.
std::string decode_cp437(std::string_view bytes);

// A name is safe to use as a path when it holds no control character (NUL and line breaks
// included) and, with a leading `/` and `.`
// components ignored, never climbs above the archive's top through `..`.
bool is_safe_entry_name(std::string_view name);

} // namespace platform::zip
