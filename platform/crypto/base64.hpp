#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::crypto {

// Standard alphabet with `=` padding.
std::string base64_encode(std::string_view bytes);
// Nothing for text that is not canonical padded base64.
std::optional<std::string> base64_decode(std::string_view text);

} // namespace platform::crypto
