#pragma once

#include <string>
#include <string_view>

namespace platform::url {

// The text with any user name and password in its authority replaced by "<redacted>", so a URL
// can be shown without its secrets. The text need not be a valid URL; nothing else changes.
std::string redact_url_userinfo(std::string_view text);

} // namespace platform::url
