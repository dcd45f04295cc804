/*
 * Sends one checked archive to the index and turns the answer into an `UploadResult` or a
 * `PublishError`. `publish_upload` refuses a long-expired stored credential first, then posts the
 * metadata and the archive bytes, and leaves every status it receives to `answer`. The
 * credential's provenance matters at both ends: it decides whether expiry is looked at, and which
 * error a 401 or 403 becomes.
 */
#include "core/operations/publish/publish_upload.hpp"

#include "core/operations/auth/error_response.hpp"
#include "core/operations/auth/upload_request.hpp"
#include "core/operations/log_targets.hpp"
#include "platform/error/internal_error.hpp"
#include "platform/log/logger.hpp"
#include "platform/log/progress.hpp"
#include "platform/text/utf8.hpp"
#include "platform/url/redact.hpp"

#include <fmt/format.h>

namespace bundra::operations {
namespace {

using platform::http::HttpError;

// A stored credential is still tried this long after its recorded expiry: clocks differ, and
// the index decides in the end.
constexpr std::int64_t kExpiryGraceSeconds = 3600;

bool expired_beyond_grace(const UploadCredential& credential, platform::time::Instant now) {
    if (credential.provenance.kind != CredentialProvenance::Kind::Stored || !credential.expires_at) return false;
    // An expiry at second 10000 gives a limit at second 13600. The comparison is strict, so a
    // moment equal to the limit is still tried.
    const platform::time::Instant limit{credential.expires_at->seconds + kExpiryGraceSeconds,
                                        credential.expires_at->nanoseconds};
    return now > limit;
}

std::expected<UploadResult, PublishError> answer(const platform::http::Response& response,
                                                 const UploadCredential& credential) {
    const int status = response.status;
    if (status == 200 || status == 201)
        return UploadResult{status, platform::text::to_utf8_lossy(response.body), status == 201};
    // Extracted once for all the refusals below; each branch may move it because only one of them
    // runs.
    std::string message = operations::error_message_from_response_body(response.body);
    switch (status) {
    case 400: return std::unexpected(PublishError(PublishError::BadRequest{std::move(message)}));
    case 401:
    case 403:
        // A trusted-publishing token has no stored key or variable to point the user to, so only
        // the message is kept.
        if (credential.provenance.kind == CredentialProvenance::Kind::TrustedPublishing)
            return std::unexpected(PublishError(PublishError::AuthError{std::move(message)}));
        return std::unexpected(
            PublishError(PublishError::PublishAuthFailed{status, std::move(message), credential.provenance}));
    case 404: return std::unexpected(PublishError(PublishError::NotFound{std::move(message)}));
    case 409: return std::unexpected(PublishError(PublishError::Conflict{std::move(message)}));
    // Takes every status not named above, even a successful one: a 202 ends here as a
    // `ServerError`.
    default: return std::unexpected(PublishError(PublishError::ServerError{status, std::move(message)}));
    }
}

} // namespace

// A root path of `/api/` gives `/api/v1/upload`, while `/api` gives `/v1/upload`. Callers must
// pass a root that was checked before, since a failed join throws instead of returning a
// `PublishError`.
platform::url::Url upload_url(const platform::url::Url& api_root) {
    auto url = api_root.join("v1/upload");
    if (!url) throw platform::InternalError("BUG: a checked API root takes a relative path");
    return std::move(*url);
}

std::expected<UploadResult, PublishError>
publish_upload(const PublishableKpar& kpar, std::string_view index_location, const platform::url::Url& api_root,
               const UploadCredential& credential, const platform::http::Client& client, platform::time::Instant now) {
    // Dereferencing `expires_at` is valid here because `expired_beyond_grace` returns true only
    // when it is set.
    if (expired_beyond_grace(credential, now))
        return std::unexpected(
            PublishError(PublishError::StoredCredentialExpired{credential.provenance.name, *credential.expires_at}));
    const std::string url = upload_url(api_root).href();
    platform::log::log_progress(log_targets::publish, "Publishing",
                                fmt::format("{}/{} v{} to {}", kpar.normalized_publisher, kpar.normalized_name,
                                            kpar.version, platform::url::redact_url_userinfo(index_location)));
    auto response = operations::upload_request_multipart(client, url, credential.token, kpar.metadata_json, kpar.kpar_bytes);
    if (!response) {
        // The kind has to be read before the error is moved into its variant.
        if (response.error().kind() == HttpError::Kind::Body)
            return std::unexpected(PublishError(PublishError::ResponseBody{std::move(response.error())}));
        return std::unexpected(PublishError(PublishError::Http{std::move(response.error())}));
    }
    // Both addresses are logged, as the final one can differ from the one requested; user
    // information is removed from each.
    platform::log::debug(log_targets::publish, "publish response: request URL `{}`, final URL `{}`, status {}",
                         platform::url::redact_url_userinfo(url), platform::url::redact_url_userinfo(response->url),
                         response->status);
    return answer(*response, credential);
}

} // namespace bundra::operations
