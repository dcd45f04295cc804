/*
 * Decides whether a credential may go to a URL and words the refusal. HTTPS passes whatever the
 * host, HTTP passes only for a loopback host, and other schemes do not pass.
 */
#include "core/auth_commands/credential_transport.hpp"

#include "platform/url/redact.hpp"

#include <fmt/format.h>

namespace bundra::auth {
namespace {

bool is_loopback(const platform::url::Url& url) {
    const auto& host = url.host();
    if (!host) return false;
    switch (host->kind) {
    case platform::url::HostKind::Domain: return host->text == "localhost";
    case platform::url::HostKind::Ipv4: return host->text.starts_with("127.");
    case platform::url::HostKind::Ipv6: return host->text == "[::1]";
    default: return false;
    }
}

} // namespace

bool may_carry_credentials(const platform::url::Url& url) {
    if (url.scheme() == "https") return true;
    return url.scheme() == "http" && is_loopback(url);
}

std::string insecure_credential_transport_text(const platform::url::Url& url) {
    return fmt::format("refusing to send a credential to `{}` over plain HTTP;\ncredentials are sent only over HTTPS "
                       "or to a loopback host",
                       platform::url::redact_url_userinfo(url.href()));
}

} // namespace bundra::auth
