#pragma once

#include "platform/url/url.hpp"

#include <string>

namespace bundra::auth {

// Whether a credential may travel to `url`: over HTTPS, or over plain HTTP to this machine only,
// so a token never crosses a network in the clear.
bool may_carry_credentials(const platform::url::Url& url);

// The refusal shown when a credential would go out in the clear; the URL is shown redacted.
std::string insecure_credential_transport_text(const platform::url::Url& url);

} // namespace bundra::auth
