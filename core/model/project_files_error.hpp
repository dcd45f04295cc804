#pragma once

#include "core/model/variant_error.hpp"
#include "platform/error/error.hpp"

#include <string>
#include <variant>

namespace bundra::model {

struct ProjectFilesErrorVariants {
    struct MissingProject {};
    struct MissingInfo {};
    struct MissingMeta {};
    // The read error of the project's storage kind; shown as it is, with its own cause.
    struct InvalidProject {
        platform::ErrorPtr error;
    };
    using Variant = std::variant<MissingProject, MissingInfo, MissingMeta, InvalidProject>;
};

// The state of a located project's two metadata files.
class ProjectFilesError final : public VariantError<ProjectFilesErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override;
    const platform::Error* source() const override;
};

} // namespace bundra::model
