/*
 * Turns a usage into the identifier of the project it refers to: a resource gives its own text,
 * and an `Unknown` form gives an error.
 */
#include "core/project/usage_project_iri.hpp"

#include "core/model/identifier_checks.hpp"
#include "core/model/usage_display.hpp"

namespace bundra::project {

std::string UnknownUsageError::message() const {
    return "a validated usage cannot be `Unknown`, because `validate` refuses it";
}

std::expected<std::string, UnknownUsageError> usage_project_iri(const model::InterchangeProjectUsage& usage) {
    using Usage = model::InterchangeProjectUsage;
    return std::visit(
        []<class Form>(const Form& form) -> std::expected<std::string, UnknownUsageError> {
            // The last branch takes every remaining form, so a form added to the variant needs
            // `publisher` and `name` to compile.
            if constexpr (std::is_same_v<Form, Usage::Resource>)
                return form.resource.as_str();
            else if constexpr (std::is_same_v<Form, Usage::Unknown>)
                return std::unexpected(UnknownUsageError(model::usage_error_fmt(form.object)));
            else
                return model::path_usage_identifier(form.publisher, form.name);
        },
        usage.form);
}

} // namespace bundra::project
