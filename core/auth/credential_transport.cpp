#include "core/auth/credential_transport.hpp"

#include "core/auth/log_targets.hpp"
#include "platform/log/logger.hpp"
#include "platform/url/redact.hpp"

namespace bundra::auth {

// Plain HTTP to this machine is safe only because such a request never goes through a proxy:
// the client sends every request that carries credentials to a loopback host direct, and so
// does the git client.
bool may_carry_credentials(const platform::url::Url& url) {
    if (url.scheme() == "https") return true;
    return url.scheme() == "http" && url.host() && platform::url::is_loopback_host(*url.host());
}

void warn_userinfo_not_sent(std::string_view url) {
    platform::log::warn(log_targets::auth, "not sending the user information of `{}` over plain HTTP",
                        platform::url::redact_url_userinfo(url));
}

std::string url_for_transport(const std::string& url) {
    // User information ends at an `@`: a URL without one has none to leave out, parsed or not.
    if (url.find('@') == std::string::npos) return url;
    auto parsed = platform::url::Url::parse(url);
    if (!parsed || (parsed->username().empty() && parsed->password().empty()) || may_carry_credentials(*parsed))
        return url;
    warn_userinfo_not_sent(url);
    parsed->clear_userinfo();
    return parsed->href();
}

} // namespace bundra::auth
