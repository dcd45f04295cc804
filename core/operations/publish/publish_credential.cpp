/*
 * Picks the one credential an upload is sent with and records where it came from, so that a later
 * refusal can name its origin. The mode decides between a configured bearer credential, looked up
 * by the upload URL, and a token obtained through the CI provider using the API root. Once a
 * provider is found there is no way back: a failed token request is returned as an error, not
 * replaced by a configured credential.
 */
#include "core/operations/publish/publish_credential.hpp"

#include "core/auth/bearer_selection.hpp"
#include "core/operations/auth/trusted_publishing_token.hpp"
#include "platform/error/internal_error.hpp"

namespace bundra::operations {
namespace {

std::expected<UploadCredential, PublishError> configured_bearer(const PublishCredentialSources& sources,
                                                                const platform::url::Url& upload_url) {
    // Stands in when no environment credentials were given. Being static and const, it can be
    // bound by reference in the conditional below without a copy.
    static const auth::GlobCredentials<auth::BearerCredential> kNone{};
    auto chosen = auth::publish_bearer_credential(upload_url.href(), sources.env ? *sources.env : kNone, sources.store);
    if (!chosen) return std::unexpected(PublishError(PublishError::Bearer{std::move(chosen.error())}));
    // Any kind other than `Env` is reported as stored, so a further kind in
    // `auth::PublishCredential` needs its own case here.
    const auto kind = chosen->kind == auth::PublishCredential::Kind::Env ? CredentialProvenance::Kind::Env
                                                                         : CredentialProvenance::Kind::Stored;
    return UploadCredential{std::move(chosen->token), CredentialProvenance{kind, std::move(chosen->name)},
                            chosen->expires_at};
}

std::expected<UploadCredential, PublishError> trusted(const operations::TrustedPublishingProvider& provider,
                                                      const platform::url::Url& api_root,
                                                      const platform::http::Client& client) {
    auto token = operations::trusted_publishing_token(provider, api_root, client);
    if (!token) return std::unexpected(PublishError(PublishError::Auth{std::move(token.error())}));
    // The provenance name stays empty and no expiry is passed, unlike for a configured bearer.
    return UploadCredential{std::move(*token), CredentialProvenance{CredentialProvenance::Kind::TrustedPublishing, {}}};
}

} // namespace

std::expected<UploadCredential, PublishError> choose_publish_credential(const PublishCredentialSources& sources,
                                                                        const platform::url::Url& api_root,
                                                                        const platform::url::Url& upload_url,
                                                                        const platform::http::Client& client) {
    switch (sources.mode) {
    case operations::TrustedPublishingMode::Never: return configured_bearer(sources, upload_url);
    case operations::TrustedPublishingMode::Auto: {
        auto provider = operations::detect_trusted_publishing_provider(sources.ci);
        // A failed detection is an error of its own; only a detection that succeeds and finds no
        // provider leads to the configured credential.
        if (!provider) return std::unexpected(PublishError(PublishError::Auth{std::move(provider.error())}));
        if (!*provider) return configured_bearer(sources, upload_url);
        return trusted(**provider, api_root, client);
    }
    case operations::TrustedPublishingMode::Always: {
        auto provider = operations::require_trusted_publishing_provider(sources.ci);
        if (!provider) return std::unexpected(PublishError(PublishError::Auth{std::move(provider.error())}));
        return trusted(*provider, api_root, client);
    }
    }
    // Reached only if `mode` holds a value outside the enumerators, since each case above returns.
    throw platform::InternalError("unknown trusted publishing mode");
}

} // namespace bundra::operations
