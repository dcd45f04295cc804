/*
 * Builds the credential store's errors and turns them into text for the user. Each factory here
 * fixes the kind and fills just the fields that belong to it, leaving the others at zero, empty or
 * null. message() then picks its wording by kind and reads those same fields, so a new kind needs
 * both a factory and a case there.
 */
#include "core/auth/credential_store_error.hpp"

#include <fmt/format.h>

namespace bundra::auth {

// For example, found 2 and expected 1 give "unsupported credential store blob version 2 (this
// build supports version 1)".
CredentialStoreError CredentialStoreError::unsupported_blob_version(std::uint32_t found, std::uint32_t expected) {
    CredentialStoreError error(Kind::UnsupportedBlobVersion);
    error.found_ = found;
    error.expected_ = expected;
    return error;
}

CredentialStoreError CredentialStoreError::backend_absent(platform::ErrorPtr source) {
    CredentialStoreError error(Kind::BackendAbsent);
    error.source_ = std::move(source);
    return error;
}

// The source does not appear in message() for this kind; code that needs the detail gets it from
// cause() or source().
CredentialStoreError CredentialStoreError::backend_denied(platform::ErrorPtr source) {
    CredentialStoreError error(Kind::BackendDenied);
    error.source_ = std::move(source);
    return error;
}

CredentialStoreError CredentialStoreError::lock_timeout(std::string path) {
    CredentialStoreError error(Kind::LockTimeout);
    error.path_ = std::move(path);
    return error;
}

// As with a denied backend, the text stays general and the file-system error is reachable through
// the source.
CredentialStoreError CredentialStoreError::lock(platform::ErrorPtr source) {
    CredentialStoreError error(Kind::Lock);
    error.source_ = std::move(source);
    return error;
}

std::string CredentialStoreError::message() const {
    switch (kind_) {
    case Kind::Unreadable: return "credential store unreadable; remove the `bundra` keyring entry to reset";
    case Kind::UnsupportedBlobVersion:
        return fmt::format("unsupported credential store blob version {} (this build supports version {})", found_,
                           expected_);
    case Kind::BackendAbsent:
        // The one case that quotes its source. A null source is allowed and leaves nothing after
        // the colon.
        return fmt::format("no OS keyring backend is available: {}", source_ ? source_->message() : std::string());
    case Kind::BackendDenied: return "the OS keyring denied access (it may be locked)";
    case Kind::LockTimeout:
        return fmt::format(
            "timed out waiting for the credential store lock at `{}`; retry once other bundra processes finish", path_);
    case Kind::Lock: return "credential store lock error";
    case Kind::NoLockDir: return "could not determine a per-user directory for the credential store lock file";
    case Kind::BlobTooLarge:
        return "credential store full on this platform (Windows ~2.5 KB limit);\nremove an unused credential or use a "
               "smaller token";
    }
    // The switch has no default, which lets a compiler warn when a new kind lacks a case; a value
    // outside the enum ends here with empty text.
    return {};
}

} // namespace bundra::auth
