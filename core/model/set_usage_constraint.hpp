#pragma once

#include "core/model/project_error.hpp"
#include "core/model/usage_constraint_edit.hpp"

#include <expected>
#include <optional>
#include <string_view>
#include <variant>

namespace bundra::model {

// A failure of the file (reading, parsing, writing) or of its content; shows the held error.
class SetConstraintError final : public platform::Error {
public:
    using Variant = std::variant<ProjectError, UsageConstraintError>;

    template <class V>
    requires std::constructible_from<Variant, V&&> SetConstraintError(V&& variant)
        : variant_(std::forward<V>(variant)) {}

    const Variant& variant() const { return variant_; }
    std::string message() const override;
    const platform::Error* source() const override;

private:
    Variant variant_;
};

// Sets, changes or removes the version constraint of one resource usage in
// `<project_dir>/.project.json`. Unknown members and their order survive; the file is
// rewritten (atomically, in the pretty layout) only when its content changes.
std::expected<UsageConstraintOutcome, SetConstraintError>
set_usage_constraint(std::string_view project_dir, std::string_view identifier,
                     std::optional<std::string_view> constraint);

} // namespace bundra::model
