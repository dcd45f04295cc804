#pragma once

#include <string>
#include <string_view>

namespace platform::unicode {

// Full case folding without language tailoring (C + F mappings). Invalid UTF-8 sequences
// come out as U+FFFD.
std::string fold_case(std::string_view utf8);

// Lower-casing with the root locale (no Turkish or Lithuanian rules).
std::string to_lower(std::string_view utf8);

} // namespace platform::unicode
