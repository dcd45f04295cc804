#pragma once

#include "core/model/project_file_access_error.hpp"
#include "core/model/project_path_error.hpp"
#include "core/model/validation_error.hpp"
#include "core/model/variant_error.hpp"
#include "platform/error/error.hpp"

#include <string>
#include <variant>

namespace bundra::model {

struct ProjectSourcesErrorVariants {
    // Shown as it is, with its own cause.
    struct Project {
        ProjectError error;
    };
    // `name` is the metadata file's name between the leading dot and ".json" ("meta").
    struct Validation {
        std::string name;
        InterchangeProjectValidationError source;
    };
    // A source path that is absolute or that the checked join refused.
    struct Path {
        ProjectPathError error;
    };
    using Variant = std::variant<Project, Validation, Path>;
};

// Failure of listing a project's source files.
class ProjectSourcesError final : public VariantError<ProjectSourcesErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override;
    const platform::Error* source() const override;
};

} // namespace bundra::model
