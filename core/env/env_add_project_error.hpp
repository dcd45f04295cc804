#pragma once

#include "core/model/variant_error.hpp"
#include "core/project/project_error.hpp"

#include <string>
#include <variant>

namespace bundra::env {

struct EnvAddProjectErrorVariants {
    // The project directory that has no `.project.json`.
    struct MissingInfo {
        std::string project_dir;
    };
    // Reading the project's files failed; shown as that error, with its cause.
    struct ProjectRead {
        project::ProjectError error;
    };
    using Variant = std::variant<MissingInfo, ProjectRead>;
};

// Failure of turning a project directory placed in the environment into a manifest entry.
class EnvAddProjectError final : public model::VariantError<EnvAddProjectErrorVariants> {
public:
    using VariantError::VariantError;

    std::string message() const override;
    const platform::Error* source() const override;
};

} // namespace bundra::env
