#pragma once

#include "platform/error/error.hpp"

#include <string>
#include <variant>

namespace bundra::model {

// Failure of creating the environment directory `.bundra` with its `env.toml`.
class EnvCreateError final : public platform::Error {
public:
    struct AlreadyExists {
        std::string path;
    };
    // The environment error (`LocalEnvError`): its message is part of this one and it is
    // also the cause, so a printed chain shows it twice.
    struct Write {
        platform::ErrorPtr error;
    };
    using Variant = std::variant<AlreadyExists, Write>;

    template <class V>
    requires std::constructible_from<Variant, V&&> EnvCreateError(V&& variant) : variant_(std::forward<V>(variant)) {}

    const Variant& variant() const { return variant_; }
    std::string message() const override;
    const platform::Error* source() const override;

private:
    Variant variant_;
};

} // namespace bundra::model
