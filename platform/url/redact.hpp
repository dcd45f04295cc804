#pragma once

#include <string>
#include <string_view>

namespace platform::url {

// The text with any user name and password in its authority replaced by "<redacted>", so a URL
// can be shown without its secrets. The text need not be a valid URL; nothing else changes.
std::string redact_url_userinfo(std::string_view text);

// Every URL inside free text (a program's error output, say) with its user information
// redacted: each `scheme://` authority, which ends at `/`, `?`, `#`, white space or a quote.
std::string redact_userinfo_in_text(std::string_view text);

} // namespace platform::url
