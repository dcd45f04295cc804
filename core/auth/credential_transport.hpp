#pragma once

#include "platform/url/url.hpp"

#include <string>
#include <string_view>

namespace bundra::auth {

// Whether a request to `url` may carry credentials: over HTTPS, or over plain HTTP to a
// loopback host (localhost, 127.0.0.0/8, ::1), which such a request reaches direct, past any
// proxy, so that nobody else can read them.
bool may_carry_credentials(const platform::url::Url& url);

// Says that the user information of `url` (shown redacted) stays behind.
void warn_userinfo_not_sent(std::string_view url);

// The URL a request may be sent to: user information (a password in the URL is sent as Basic
// authentication) is dropped, with a warning, where the transport may not carry credentials.
std::string url_for_transport(const std::string& url);

} // namespace bundra::auth
