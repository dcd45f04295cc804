#pragma once

#include "platform/keyring/backend.hpp"

namespace platform::keyring {

// The freedesktop Secret Service (GNOME Keyring, KWallet) through libsecret. When no service
// answers on the session bus every call fails with PlatformFailure.
class SecretServiceBackend final : public Backend {
public:
    std::expected<std::optional<std::string>, KeyringFailure> get(std::string_view service,
                                                                  std::string_view user) override;
    std::expected<void, KeyringFailure> set(std::string_view service, std::string_view user,
                                            std::string_view secret) override;
    std::expected<void, KeyringFailure> remove(std::string_view service, std::string_view user) override;
};

} // namespace platform::keyring
