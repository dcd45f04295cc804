#pragma once

#include "core/operations/publish/publish_credential.hpp"
#include "core/operations/publish/publish_error.hpp"
#include "core/operations/publish/publish_upload.hpp"
#include "core/operations/publish/publishable_kpar.hpp"
#include "platform/http/client.hpp"
#include "platform/url/url.hpp"

#include <expected>
#include <string_view>

namespace bundra::operations {

// Publishes a checked archive under an index's discovered API root: the root is checked, the
// credential chosen for its upload URL, then the archive uploaded. `index_location` is the index
// as the user named it, for the progress line.
std::expected<UploadResult, PublishError>
publish_to_api_root(const PublishableKpar& kpar, std::string_view index_location, const platform::url::Url& api_root,
                    const PublishCredentialSources& sources, const platform::http::Client& client);

} // namespace bundra::operations
