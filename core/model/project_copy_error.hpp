#pragma once

#include "core/model/project_file_access_error.hpp"
#include "core/model/variant_error.hpp"
#include "platform/error/error.hpp"
#include "platform/fs/fs_io_error.hpp"

#include <string>
#include <variant>

namespace bundra::model {

struct ProjectCopyErrorVariants {
    // The read error of the project being copied (any storage kind), inline.
    struct ProjectRead {
        platform::ErrorPtr error;
    };
    // The error of the target directory, inline.
    struct EnvWrite {
        ProjectError error;
    };
    struct IncompleteSource {
        std::string reason;
    };
    struct Io {
        platform::fs::FsIoError error;
    };
    using Variant = std::variant<ProjectRead, EnvWrite, IncompleteSource, Io>;
};

// Failure of copying a project's files into a writable project directory.
class ProjectCopyError final : public VariantError<ProjectCopyErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override;
    // Always empty: the inline variants print their error's message only.
    const platform::Error* source() const override;
};

} // namespace bundra::model
