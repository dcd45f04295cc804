#pragma once

#include <string>
#include <string_view>

namespace platform::http {

// The URL as it may be shown to users: any `user:password@` part is replaced, so secrets
// never reach a message or a log.
std::string redact_url_userinfo(std::string_view url);

} // namespace platform::http
