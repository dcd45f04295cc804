#pragma once

#include "core/model/variant_error.hpp"
#include "platform/error/error.hpp"
#include "platform/error/io_error.hpp"

#include <string>
#include <variant>

namespace bundra::model {

struct ProjectRelativePathErrorVariants {
    struct Canonicalize {
        std::string path;
        platform::IoError error;
    };
    // `path` as the user gave it.
    struct PathOutsideProject {
        std::string path;
    };
    using Variant = std::variant<Canonicalize, PathOutsideProject>;
};

// Failure of placing a user's source path inside the project directory (include, exclude).
class ProjectRelativePathError final : public VariantError<ProjectRelativePathErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override;
};

} // namespace bundra::model
