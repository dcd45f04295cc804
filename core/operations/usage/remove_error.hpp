#pragma once

#include "core/model/project_file_access_error.hpp"
#include "core/model/validation_error.hpp"
#include "core/model/variant_error.hpp"
#include "platform/error/error.hpp"

#include <string>
#include <variant>

namespace bundra::operations {

struct RemoveErrorVariants {
    // Shown as it is, with its own cause.
    struct Project {
        model::ProjectError error;
    };
    struct Validation {
        model::InterchangeProjectValidationError error;
    };
    struct UsageNotFound {
        std::string identifier;
    };
    struct ExpUsageNotFound {
        std::string publisher;
        std::string name;
    };
    // `kind` names the declared usage's kind as the command words it.
    struct UsageIsTyped {
        std::string identifier;
        std::string kind;
    };
    struct MissingInfo {};
    using Variant = std::variant<Project, Validation, UsageNotFound, ExpUsageNotFound, UsageIsTyped, MissingInfo>;
};

// Failure of the remove command (removing a usage from `.project.json`).
class RemoveError final : public model::VariantError<RemoveErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override;
    const platform::Error* source() const override;
};

} // namespace bundra::operations
