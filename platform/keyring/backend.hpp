#pragma once

#include "platform/keyring/keyring_failure.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace platform::keyring {

// One secret per (service, user) entry of the user's keyring.
class Backend {
public:
    virtual ~Backend() = default;
    // Nothing when there is no such entry; that is not a failure.
    virtual std::expected<std::optional<std::string>, KeyringFailure> get(std::string_view service,
                                                                          std::string_view user) = 0;
    // Creates or replaces the entry.
    virtual std::expected<void, KeyringFailure> set(std::string_view service, std::string_view user,
                                                    std::string_view secret) = 0;
    // Removing an entry that does not exist succeeds.
    virtual std::expected<void, KeyringFailure> remove(std::string_view service, std::string_view user) = 0;
};

} // namespace platform::keyring
