#pragma once

#include "core/env/env_path_error.hpp"
#include "core/model/variant_error.hpp"

#include <string>
#include <variant>

namespace bundra::env {

struct ClearEnvEntryErrorVariants {
    // "path error: {}"; the path error is also the cause.
    struct Path {
        EnvPathError error;
    };
    // The entry path names the environment directory or its `lib` directory, which hold every
    // other entry.
    struct NotAnEntryDir {
        std::string path;
    };
    using Variant = std::variant<Path, NotAnEntryDir>;
};

// Refusal to empty an environment entry's directory: the path, as the manifest gives it, does
// not name a directory of one entry inside the environment.
class ClearEnvEntryError final : public model::VariantError<ClearEnvEntryErrorVariants> {
public:
    using VariantError::VariantError;

    std::string message() const override;
    const platform::Error* source() const override;
};

} // namespace bundra::env
