#pragma once

#include "core/operations/auth/publish_auth_error.hpp"
#include "core/operations/auth/trusted_publishing_provider.hpp"
#include "platform/http/client.hpp"
#include "platform/url/url.hpp"

#include <expected>
#include <string>

namespace bundra::operations {

// Obtains the CI system's identity token and exchanges it at `v1/oidc/token` under the API root
// for a short-lived publish token, which is returned. Tokens travel only over HTTPS or to a
// loopback host.
std::expected<std::string, PublishAuthError> trusted_publishing_token(const TrustedPublishingProvider& provider,
                                                                      const platform::url::Url& api_root,
                                                                      const platform::http::Client& client);

} // namespace bundra::operations
