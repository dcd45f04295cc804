#pragma once

#include "core/model/project_file_access_error.hpp"
#include "core/model/validation_error.hpp"
#include "core/model/variant_error.hpp"
#include "platform/error/error.hpp"

#include <string>
#include <variant>

namespace bundra::operations {

struct AddErrorVariants {
    // Shown as it is, with its own cause.
    struct Project {
        model::ProjectError error;
    };
    struct Validation {
        model::InterchangeProjectValidationError error;
    };
    struct MissingInfo {
        std::string reason;
    };
    // `existing` and `added` name the kinds of usage as the command words them.
    struct DuplicateIdentifier {
        std::string identifier;
        std::string existing;
        std::string added;
    };
    using Variant = std::variant<Project, Validation, MissingInfo, DuplicateIdentifier>;
};

// Failure of the add command (adding a usage to `.project.json`).
class AddError final : public model::VariantError<AddErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override;
    const platform::Error* source() const override;
};

} // namespace bundra::operations
