#pragma once

#include "core/model/variant_error.hpp"
#include "platform/toml/toml_error.hpp"

#include <string>
#include <variant>

namespace bundra::env {

struct EnvMetadataParseErrorVariants {
    // The reader's error (syntax, type, missing field) is the cause, not part of the message.
    struct Toml {
        platform::toml::TomlError error;
    };
    // The version text as the file holds it.
    struct UnsupportedVersion {
        std::string version;
    };
    // A non-editable entry's path with a leading `.` or any `..` component.
    struct NonNormalizedProjectPath {
        std::string path;
    };
    struct AbsoluteProjectPath {
        std::string path;
    };
    using Variant = std::variant<Toml, UnsupportedVersion, NonNormalizedProjectPath, AbsoluteProjectPath>;
};

// Failure of reading the text of an environment's `env.toml`.
class EnvMetadataParseError final : public model::VariantError<EnvMetadataParseErrorVariants> {
public:
    using VariantError::VariantError;

    std::string message() const override;
    const platform::Error* source() const override;
};

} // namespace bundra::env
