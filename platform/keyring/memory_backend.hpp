/*
 * Declares a keyring whose entries live only as long as the object, with one mutex guarding both
 * the entries and the planned failure.
 */
#pragma once

#include "platform/keyring/backend.hpp"

#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace platform::keyring {

// A keyring held in memory, for tests; it can be told to fail every call.
class MemoryBackend final : public Backend {
public:
    std::expected<std::optional<std::string>, KeyringFailure> get(std::string_view service,
                                                                  std::string_view user) override;
    std::expected<void, KeyringFailure> set(std::string_view service, std::string_view user,
                                            std::string_view secret) override;
    std::expected<void, KeyringFailure> remove(std::string_view service, std::string_view user) override;

    // Entries stay in place while a failure is set and can be read again once it is cleared.
    void fail_with(std::optional<KeyringFailure> failure);
    // Counts entries even while a failure is set.
    std::size_t size() const;

private:
    // Mutable so that the const size() can lock it.
    mutable std::mutex mutex_;
    // Keyed by (service, user), in that order.
    std::map<std::pair<std::string, std::string>, std::string> entries_;
    std::optional<KeyringFailure> failure_;
};

} // namespace platform::keyring
