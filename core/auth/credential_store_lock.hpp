#pragma once

#include "core/auth/credential_store.hpp"
#include "core/auth/credential_store_error.hpp"

#include "platform/fs/file.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace bundra::auth {

enum class LockMode { Shared, Exclusive };

// The open lock file while it holds the store's lock. Closing the file (when the value goes
// away) releases the lock too; unlock_credential_store does it explicitly.
class CredentialStoreLock {
public:
    CredentialStoreLock(platform::fs::File file, std::string path) : file_(std::move(file)), path_(std::move(path)) {}
    const std::string& path() const { return path_; }
    platform::fs::File& file() { return file_; }

private:
    platform::fs::File file_;
    std::string path_;
};

// Creates the missing parent directories (mode 0700) and opens the file (created 0600,
// never truncated).
std::expected<platform::fs::File, CredentialStoreError> open_credential_lock_file(std::string_view lock_path);

// Takes the advisory whole-file lock, trying again every poll interval until the store's
// timeout has passed.
std::expected<CredentialStoreLock, CredentialStoreError> lock_credential_store(const CredentialStore& store,
                                                                               LockMode mode);

// A failure to release is only logged: the work done under the lock stands.
void unlock_credential_store(CredentialStoreLock lock);

} // namespace bundra::auth
