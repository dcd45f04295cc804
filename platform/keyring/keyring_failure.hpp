#pragma once

#include "platform/error/error.hpp"

#include <string>

namespace platform::keyring {

// How a keyring operation failed, in the categories callers tell apart.
class KeyringFailure final : public Error {
public:
    enum class Kind {
        PlatformFailure, // no usable keyring service at all
        NoStorageAccess, // the store refused access (for example locked)
        BadEncoding,     // the secret is not UTF-8 text
        Ambiguous,       // more than one matching entry
        TooLong,         // the secret exceeds the store's limit
        Other,
    };

    KeyringFailure(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}
    Kind kind() const { return kind_; }
    std::string message() const override;

private:
    Kind kind_;
    std::string detail_;
};

} // namespace platform::keyring
