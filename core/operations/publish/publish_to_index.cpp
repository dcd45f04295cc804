/*
 * Runs the root check, the credential choice and the upload in that order and stops at the first
 * error. The check has to come first: `upload_url`, needed for the credential choice, throws when
 * the root cannot take a relative path.
 */
#include "core/operations/publish/publish_to_index.hpp"

#include "core/operations/auth/api_root_check.hpp"

namespace bundra::operations {

std::expected<UploadResult, PublishError>
publish_to_api_root(const PublishableKpar& kpar, std::string_view index_location, const platform::url::Url& api_root,
                    const PublishCredentialSources& sources, const platform::http::Client& client) {
    if (auto checked = operations::validate_api_url(api_root); !checked)
        return std::unexpected(PublishError(PublishError::Auth{std::move(checked.error())}));
    auto credential = choose_publish_credential(sources, api_root, upload_url(api_root), client);
    if (!credential) return std::unexpected(std::move(credential.error()));
    return publish_upload(kpar, index_location, api_root, *credential, client);
}

} // namespace bundra::operations
