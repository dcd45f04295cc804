#pragma once

#include "core/env/env_metadata_parse_error.hpp"
#include "core/model/variant_error.hpp"
#include "platform/fs/fs_io_error.hpp"

#include <string>
#include <variant>

namespace bundra::env {

struct EnvMetadataReadErrorVariants {
    // The environment directory or its `env.toml` could not be read; the file-system error is
    // the cause.
    struct Io {
        platform::fs::FsIoError error;
    };
    // The text did not read as a manifest; the parse error is the cause.
    struct Parse {
        EnvMetadataParseError error;
        std::string path; // of `env.toml`
    };
    using Variant = std::variant<Io, Parse>;
};

// Failure of opening a local environment by reading its `env.toml`.
class EnvMetadataReadError final : public model::VariantError<EnvMetadataReadErrorVariants> {
public:
    using VariantError::VariantError;

    std::string message() const override;
    const platform::Error* source() const override;
};

} // namespace bundra::env
