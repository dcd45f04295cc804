#include "core/auth/credential_transport.hpp"

namespace bundra::auth {

namespace {

bool is_loopback_host(const platform::url::Host& host) {
    using platform::url::HostKind;
    switch (host.kind) {
    case HostKind::Ipv4: return host.text.starts_with("127.");
    case HostKind::Ipv6: return host.text == "[::1]";
    case HostKind::Domain: return host.text == "localhost" || host.text.ends_with(".localhost");
    default: return false;
    }
}

} // namespace

bool may_carry_credentials(const platform::url::Url& url) {
    if (url.scheme() == "https") return true;
    return url.scheme() == "http" && url.host() && is_loopback_host(*url.host());
}

} // namespace bundra::auth
