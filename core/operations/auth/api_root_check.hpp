#pragma once

#include "core/operations/auth/publish_auth_error.hpp"
#include "platform/url/url.hpp"

#include <expected>

namespace bundra::operations {

// An index API root fit for publishing: http(s), no user information, no query, no fragment.
std::expected<void, PublishAuthError> validate_api_url(const platform::url::Url& api_root);

} // namespace bundra::operations
