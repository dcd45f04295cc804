#pragma once

#include "core/operations/publish/publish_error.hpp"
#include "core/operations/publish/publishable_kpar.hpp"
#include "platform/http/client.hpp"
#include "platform/time/instant.hpp"
#include "platform/url/url.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace bundra::operations {

// The bearer token of one upload and where it came from.
struct UploadCredential {
    std::string token;
    CredentialProvenance provenance;
    std::optional<platform::time::Instant> expires_at{}; // a stored credential's, when it has one
};

// What the index answered to an accepted upload.
struct UploadResult {
    int status = 0;       // 200 or 201
    std::string body{};   // invalid UTF-8 replaced
    bool created = false; // 201: the project is new
};

// `v1/upload` resolved against the API root (a root without a final `/` loses its last segment).
platform::url::Url upload_url(const platform::url::Url& api_root);

// Sends the checked archive to the index's upload endpoint with the credential. A stored
// credential more than an hour past its expiry is refused before anything is sent.
// `index_location` is the index as the user named it, for the progress line.
std::expected<UploadResult, PublishError> publish_upload(const PublishableKpar& kpar, std::string_view index_location,
                                                         const platform::url::Url& api_root,
                                                         const UploadCredential& credential,
                                                         const platform::http::Client& client,
                                                         platform::time::Instant now = platform::time::Instant::now());

} // namespace bundra::operations
