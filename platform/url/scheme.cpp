/*
 * Looks up fixed facts about URL schemes by exact comparison, so the scheme must already be
 * lower-case; `file` is special but has no default port.
 */
#include "platform/url/scheme.hpp"

namespace platform::url {

bool is_special_scheme(std::string_view scheme) {
    return scheme == "http" || scheme == "https" || scheme == "file" || scheme == "ftp" || scheme == "ws" ||
           scheme == "wss";
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return std::nullopt;
}

} // namespace platform::url
