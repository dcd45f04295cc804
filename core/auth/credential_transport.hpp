#pragma once

#include "platform/url/url.hpp"

namespace bundra::auth {

// Whether a request to `url` may carry credentials: over HTTPS, or over plain HTTP to a
// loopback host (localhost, 127.0.0.0/8, ::1), where nobody else can read them.
bool may_carry_credentials(const platform::url::Url& url);

} // namespace bundra::auth
