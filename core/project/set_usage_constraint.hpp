#pragma once

#include "core/model/project_file_access_error.hpp"
#include "core/model/usage_constraint_edit.hpp"
#include "core/model/variant_error.hpp"

#include <expected>
#include <optional>
#include <string_view>
#include <variant>

namespace bundra::project {

struct SetConstraintErrorVariants {
    using Variant = std::variant<model::ProjectError, model::UsageConstraintError>;
};

// A failure of the file (reading, parsing, writing) or of its content; shows the held error.
class SetConstraintError final : public model::VariantError<SetConstraintErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override;
    const platform::Error* source() const override;
};

// Sets, changes or removes the version constraint of one resource usage in
// `<project_dir>/.project.json`. Unknown members and their order survive; the file is
// rewritten (atomically, in the pretty layout) only when its content changes.
std::expected<model::UsageConstraintOutcome, SetConstraintError>
set_usage_constraint(std::string_view project_dir, std::string_view identifier,
                     std::optional<std::string_view> constraint);

} // namespace bundra::project
