#pragma once

#include "platform/error/error.hpp"

#include <cstdint>
#include <string>

namespace bundra::auth {

// The one error of the credential store: the keyring entry, the blob it holds and the lock
// that guards it.
class CredentialStoreError final : public platform::Error {
public:
    enum class Kind {
        Unreadable,
        UnsupportedBlobVersion,
        BackendAbsent,
        BackendDenied,
        LockTimeout,
        Lock,
        NoLockDir,
        BlobTooLarge
    };

    static CredentialStoreError unreadable() { return CredentialStoreError(Kind::Unreadable); }
    static CredentialStoreError unsupported_blob_version(std::uint32_t found, std::uint32_t expected);
    static CredentialStoreError backend_absent(platform::ErrorPtr source);
    static CredentialStoreError backend_denied(platform::ErrorPtr source);
    static CredentialStoreError lock_timeout(std::string path);
    // `source` is the file-system error of creating, opening or locking the lock file.
    static CredentialStoreError lock(platform::ErrorPtr source);
    static CredentialStoreError no_lock_dir() { return CredentialStoreError(Kind::NoLockDir); }
    static CredentialStoreError blob_too_large() { return CredentialStoreError(Kind::BlobTooLarge); }

    Kind kind() const { return kind_; }
    std::uint32_t found() const { return found_; }
    std::uint32_t expected() const { return expected_; }
    const std::string& path() const { return path_; }
    const platform::ErrorPtr& cause() const { return source_; }

    std::string message() const override;
    const platform::Error* source() const override { return source_.get(); }

private:
    explicit CredentialStoreError(Kind kind) : kind_(kind) {}
    Kind kind_;
    std::uint32_t found_ = 0;
    std::uint32_t expected_ = 0;
    std::string path_;
    platform::ErrorPtr source_;
};

// The text of the error, as the store's callers print it.
inline std::string credential_store_error_fmt(const CredentialStoreError& error) { return error.message(); }

} // namespace bundra::auth
