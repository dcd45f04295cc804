#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform::url {

// ftp, file, http, https, ws and wss: the schemes with hierarchical hosts and fixed rules.
bool is_special_scheme(std::string_view scheme);

// The port that a URL of this scheme leaves out of its text.
std::optional<std::uint16_t> default_port(std::string_view scheme);

} // namespace platform::url
