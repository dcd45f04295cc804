#pragma once

#include "core/model/variant_error.hpp"
#include "platform/fs/fs_io_error.hpp"

#include <string>
#include <variant>

namespace bundra::env {

struct EnvLookupErrorVariants {
    // Shown as the file-system error's own message.
    struct Io {
        platform::fs::FsIoError error;
    };
    // The IRI the environment was asked for, shown without backticks.
    struct ProjectNotFound {
        std::string iri;
    };
    using Variant = std::variant<Io, ProjectNotFound>;
};

// Failure of finding one project in the local environment.
class EnvLookupError final : public model::VariantError<EnvLookupErrorVariants> {
public:
    using VariantError::VariantError;

    std::string message() const override;
    const platform::Error* source() const override;
};

} // namespace bundra::env
