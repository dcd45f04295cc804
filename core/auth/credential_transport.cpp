#include "core/auth/credential_transport.hpp"

#include "core/auth/log_targets.hpp"
#include "platform/log/logger.hpp"
#include "platform/url/redact.hpp"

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

void warn_userinfo_not_sent(std::string_view url) {
    platform::log::warn(log_targets::auth, "not sending the user information of `{}` over plain HTTP",
                        platform::url::redact_url_userinfo(url));
}

std::string url_for_transport(const std::string& url) {
    auto parsed = platform::url::Url::parse(url);
    if (!parsed || (parsed->username().empty() && parsed->password().empty()) || may_carry_credentials(*parsed))
        return url;
    warn_userinfo_not_sent(url);
    parsed->clear_userinfo();
    return parsed->href();
}

} // namespace bundra::auth
