#pragma once

#include "core/model/variant_error.hpp"
#include "platform/error/error.hpp"
#include "platform/error/io_error.hpp"

#include <string>
#include <variant>

namespace bundra::model {

struct ProjectFileReadErrorVariants {
    struct FileRead {
        std::string path;
        platform::IoError error;
    };
    // The project's read error (any storage kind); shown as it is, with its own cause.
    struct ProjectRead {
        platform::ErrorPtr error;
    };
    using Variant = std::variant<FileRead, ProjectRead>;
};

// The read error of a project, or the failure of reading one of its files directly.
class ProjectFileReadError final : public VariantError<ProjectFileReadErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override;
    const platform::Error* source() const override;
};

} // namespace bundra::model
