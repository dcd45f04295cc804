#pragma once

#include "core/model/project_file_access_error.hpp"
#include "core/model/variant_error.hpp"
#include "platform/error/error.hpp"
#include "platform/fs/fs_io_error.hpp"

#include <string>
#include <variant>

namespace bundra::operations {

struct ExcludeErrorVariants {
    // Shown as it is, with its own cause.
    struct Project {
        model::ProjectError error;
    };
    struct Io {
        platform::fs::FsIoError error;
    };
    struct SourceNotFound {
        std::string path;
    };
    struct MissingMeta {};
    using Variant = std::variant<Project, Io, SourceNotFound, MissingMeta>;
};

// Failure of the exclude command (removing source files from the index and checksum list of
// `.meta.json`).
class ExcludeError final : public model::VariantError<ExcludeErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override;
    const platform::Error* source() const override;
};

} // namespace bundra::operations
