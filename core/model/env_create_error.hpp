#pragma once

#include "core/model/variant_error.hpp"
#include "platform/error/error.hpp"

#include <string>
#include <variant>

namespace bundra::model {

struct EnvCreateErrorVariants {
    struct AlreadyExists {
        std::string path;
    };
    // The environment error (`LocalEnvError`): its message is part of this one and it is
    // also the cause, so a printed chain shows it twice.
    struct Write {
        platform::ErrorPtr error;
    };
    using Variant = std::variant<AlreadyExists, Write>;
};

// Failure of creating the environment directory `.bundra` with its `env.toml`.
class EnvCreateError final : public VariantError<EnvCreateErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override;
    const platform::Error* source() const override;
};

} // namespace bundra::model
