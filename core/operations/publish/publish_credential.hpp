#pragma once

#include "core/auth/credential_store.hpp"
#include "core/auth/glob_credentials.hpp"
#include "core/auth/http_credential.hpp"
#include "core/operations/auth/trusted_publishing_provider.hpp"
#include "core/operations/publish/publish_error.hpp"
#include "core/operations/publish/publish_upload.hpp"
#include "platform/http/client.hpp"
#include "platform/url/url.hpp"

#include <expected>
#include <memory>

namespace bundra::operations {

// What the credential of an upload may come from.
struct PublishCredentialSources {
    operations::TrustedPublishingMode mode = operations::TrustedPublishingMode::Auto;
    operations::CiOidcEnvironment ci{};
    // The `BUNDRA_CRED_*` bearer credentials.
    const auth::GlobCredentials<auth::BearerCredential>* env = nullptr;
    // Absent when the store cannot be used.
    std::shared_ptr<const auth::CredentialStore> store{};
};

// The credential of an upload to `upload_url`: under `never`, and under `auto` outside CI, the
// one bearer credential configured for the URL; otherwise a token that the index issues for the
// CI system's identity token (requests under `api_root`). `always` outside CI fails with what is
// missing.
std::expected<UploadCredential, PublishError> choose_publish_credential(const PublishCredentialSources& sources,
                                                                        const platform::url::Url& api_root,
                                                                        const platform::url::Url& upload_url,
                                                                        const platform::http::Client& client);

} // namespace bundra::operations
