#pragma once

#include "core/auth/credential_store.hpp"
#include "core/auth/stored_credentials.hpp"

#include <memory>
#include <mutex>
#include <optional>

namespace bundra::auth {

// A policy's once-cell of stored-credential matchers: empty until the first request that needs
// them, then filled for good (also when the read gave nothing).
class StoredCredentialCell {
public:
    StoredCredentialCell() = default;
    // A cell filled from the start, for a caller that read the store itself.
    explicit StoredCredentialCell(StoredCredentialMatchers matchers) : matchers_(std::move(matchers)) {}
    StoredCredentialCell(const StoredCredentialCell&) = delete;
    StoredCredentialCell& operator=(const StoredCredentialCell&) = delete;

    // The matchers once read; null before.
    const StoredCredentialMatchers* if_read() const {
        std::lock_guard guard(mutex_);
        return matchers_ ? &*matchers_ : nullptr;
    }

private:
    friend const StoredCredentialMatchers&
    read_credential_store_blocking(const std::shared_ptr<const CredentialStore>& store, StoredCredentialCell& cell);
    mutable std::mutex mutex_;
    std::optional<StoredCredentialMatchers> matchers_;
};

// The matchers of the cell, read from `store` on first use; one read at a time, and callers
// that arrive meanwhile wait for it. No store gives the empty matchers. The read runs on the
// calling thread: everything here is synchronous, so a worker would only be joined at once.
const StoredCredentialMatchers& read_credential_store_blocking(const std::shared_ptr<const CredentialStore>& store,
                                                               StoredCredentialCell& cell);

} // namespace bundra::auth
