/*
 * Reads the credential store for a cell and hands out the matchers it keeps. A `std::exception`
 * from the load becomes a warning and empty matchers, which the cell then keeps, so a failed read
 * is not tried again.
 */
#include "core/auth/stored_credential_cell.hpp"

#include "core/auth/log_targets.hpp"
#include "platform/log/logger.hpp"

#include <exception>

namespace bundra::auth {

namespace {

StoredCredentialMatchers load_or_warn(const CredentialStore& store) {
    try {
        return load_stored_credentials(store);
    } catch (const std::exception& failure) {
        // A read that ends abnormally must not take the request with it.
        platform::log::warn(log_targets::auth,
                            "credential store read failed: {};\ncontinuing without stored credentials", failure.what());
        return {};
    }
}

} // namespace

const StoredCredentialMatchers& read_credential_store_blocking(const std::shared_ptr<const CredentialStore>& store,
                                                               StoredCredentialCell& cell) {
    std::lock_guard guard(cell.mutex_);
    if (!cell.matchers_) cell.matchers_ = store ? load_or_warn(*store) : StoredCredentialMatchers{};
    // The reference may outlive the lock because a filled cell is not assigned again.
    return *cell.matchers_;
}

} // namespace bundra::auth
