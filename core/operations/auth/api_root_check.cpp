/*
 * Checks the parts of an API root URL one by one and turns the first objection into an
 * `InvalidApiRoot` error that holds the URL and the reason. No request is made, so a pass says
 * nothing about whether the server answers.
 */
#include "core/operations/auth/api_root_check.hpp"

#include "platform/url/redact.hpp"

#include <optional>

namespace bundra::operations {
namespace {

// Only the first failing test is reported: an `ftp` URL that also has a query gets the scheme
// reason.
std::optional<std::string> refusal_reason(const platform::url::Url& url) {
    if (url.scheme() != "http" && url.scheme() != "https") return "URL scheme must be http or https";
    if (!url.username().empty() || !url.password().empty()) return "URL must not include username or password";
    if (url.query()) return "URL must not include a query component";
    if (url.fragment()) return "URL must not include a fragment component";
    return std::nullopt;
}

} // namespace

std::expected<void, PublishAuthError> validate_api_url(const platform::url::Url& api_root) {
    auto reason = refusal_reason(api_root);
    if (!reason) return {};
    // The message shows the URL, so never its user information.
    return std::unexpected(PublishAuthError(
        PublishAuthError::InvalidApiRoot{platform::url::redact_url_userinfo(api_root.href()), std::move(*reason)}));
}

} // namespace bundra::operations
