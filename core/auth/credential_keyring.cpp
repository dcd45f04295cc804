/*
 * Moves the credential blob between memory and its keyring entry. Reading fetches the text and
 * parses it, and writing serializes the blob and stores the text or removes the entry. Backend
 * failures on either path are turned into store errors by one mapping, so callers deal with a
 * single error type. Nothing is cached between calls, so a change is a read, an edit and a write
 * made by the caller.
 */
#include "core/auth/credential_keyring.hpp"

#include "platform/keyring/default_backend.hpp"

namespace bundra::auth {

using platform::keyring::KeyringFailure;

CredentialStoreError keyring_error_to_store_error(const KeyringFailure& failure) {
    // The failure is wrapped before the switch, but the unreadable and too-large results drop it,
    // since those errors hold no source.
    const auto source = platform::make_error<KeyringFailure>(failure);
    switch (failure.kind()) {
    case KeyringFailure::Kind::PlatformFailure: return CredentialStoreError::backend_absent(source);
    case KeyringFailure::Kind::NoStorageAccess: return CredentialStoreError::backend_denied(source);
    case KeyringFailure::Kind::BadEncoding:
    case KeyringFailure::Kind::Ambiguous: return CredentialStoreError::unreadable();
    case KeyringFailure::Kind::TooLong: return CredentialStoreError::blob_too_large();
    case KeyringFailure::Kind::Other: return CredentialStoreError::backend_denied(source);
    }
    // Reached only if the kind holds a value outside the listed ones; it is then treated like
    // Other.
    return CredentialStoreError::backend_denied(source);
}

std::expected<std::optional<std::string>, CredentialStoreError> credential_keyring_get() {
    auto secret = platform::keyring::default_backend()->get(credential_keyring_service, credential_keyring_user);
    if (!secret) return std::unexpected(keyring_error_to_store_error(secret.error()));
    return std::move(*secret);
}

std::expected<void, CredentialStoreError> credential_keyring_set(std::string_view text) {
    auto stored = platform::keyring::default_backend()->set(credential_keyring_service, credential_keyring_user, text);
    if (!stored) return std::unexpected(keyring_error_to_store_error(stored.error()));
    return {};
}

std::expected<void, CredentialStoreError> credential_keyring_delete() {
    auto removed = platform::keyring::default_backend()->remove(credential_keyring_service, credential_keyring_user);
    if (!removed) return std::unexpected(keyring_error_to_store_error(removed.error()));
    return {};
}

std::expected<CredentialBlob, CredentialStoreError> read_credential_blob() {
    auto text = credential_keyring_get();
    if (!text) return std::unexpected(text.error());
    // The outer check was for failure, this one is for absence. An entry holding empty text passes
    // it and goes to the parser.
    if (!*text) return empty_credential_blob();
    return parse_credential_blob(**text);
}

std::expected<void, CredentialStoreError> write_credential_blob(const CredentialBlob& blob) {
    // Both parts must be empty: a blob with no credentials but one kept key is still written, or
    // that key would be lost. The version plays no part, as a removed entry reads back as a blob
    // of the current version.
    if (blob.credentials.empty() && blob.extra.size() == 0) return credential_keyring_delete();
    return credential_keyring_set(serialize_credential_blob(blob));
}

} // namespace bundra::auth
