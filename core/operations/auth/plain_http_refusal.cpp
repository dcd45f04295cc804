/*
 * Words the refusal to send a credential over plain HTTP, redacting the URL's userinfo first
 * because that part can itself hold a password.
 */
#include "core/operations/auth/plain_http_refusal.hpp"

#include "platform/url/redact.hpp"

#include <fmt/format.h>

namespace bundra::operations {

std::string plain_http_refusal_text(const platform::url::Url& url) {
    return fmt::format("refusing to send credentials to `{}` over plain HTTP; use an https:// URL (plain HTTP may "
                       "carry credentials only to a loopback host)",
                       platform::url::redact_url_userinfo(url.href()));
}

} // namespace bundra::operations
