#pragma once

#include "core/lock/lock_validation_error.hpp"
#include "core/model/variant_error.hpp"

#include "platform/toml/toml_error.hpp"

#include <string>
#include <variant>

namespace bundra::lock {

struct LockfileErrorVariants {
    // Valid TOML without the shape of a lock; the TOML error is shown in the message and again
    // as the cause.
    struct Deserialization {
        platform::toml::TomlError error;
    };
    // Not TOML at all; shown like `Deserialization`.
    struct Toml {
        platform::toml::TomlError error;
    };
    // The lock was read but is inconsistent; shown exactly as the validation error, cause included.
    struct Validation {
        LockValidationError error;
    };
    struct MissingLockVersion {};
    // Holds the version string as read, without its quotes.
    struct UnsupportedLockVersion {
        std::string version;
    };
    using Variant = std::variant<Deserialization, Toml, Validation, MissingLockVersion, UnsupportedLockVersion>;
};

// Why a lockfile's text gave no lock.
class LockfileError final : public model::VariantError<LockfileErrorVariants> {
public:
    using VariantError::VariantError;

    std::string message() const override;
    const platform::Error* source() const override;
};

} // namespace bundra::lock
