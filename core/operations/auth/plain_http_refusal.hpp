#pragma once

#include "platform/url/url.hpp"

#include <string>

namespace bundra::operations {

// Why a credential is not sent to `url` (see auth::may_carry_credentials); the URL is shown redacted.
std::string plain_http_refusal_text(const platform::url::Url& url);

} // namespace bundra::operations
