#include "core/project/git_fetch_credentials.hpp"

#include "core/auth/credential_transport.hpp"
#include "platform/url/url.hpp"

namespace bundra::project {

std::optional<platform::iri::GitUrlCredentials> git_fetch_credentials(const platform::iri::GitUrl& url) {
    auto credentials = url.credentials();
    if (!credentials) return std::nullopt;
    // A transport text that is no web URL is not known to be safe for them.
    auto transport = platform::url::Url::parse(url.transport_text());
    if (transport && auth::may_carry_credentials(*transport)) return credentials;
    auth::warn_userinfo_not_sent(url.display());
    return std::nullopt;
}

} // namespace bundra::project
