#pragma once

#include "core/model/project_field_parse_error.hpp"
#include "core/model/project_file_access_error.hpp"
#include "core/model/variant_error.hpp"
#include "platform/error/error.hpp"

#include <string>
#include <variant>

namespace bundra::operations {

struct InitErrorVariants {
    // Shown as it is, with its own cause.
    struct Project {
        model::ProjectError error;
    };
    using Variant = std::variant<model::SemVerParse, Project, model::SPDXLicenseParse>;
};

// Failure of the init command (creating the metadata files of a new project).
class InitError final : public model::VariantError<InitErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override;
    const platform::Error* source() const override;
};

} // namespace bundra::operations
