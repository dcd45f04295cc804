/*
 * Tells from a usage's form which word messages use for it and which project identifier it stands
 * for. Both functions visit the form variant and choose the branch for each form at compile time.
 */
#include "core/operations/usage/usage_identity.hpp"

#include "core/model/identifier_checks.hpp"

namespace bundra::operations {

using Usage = model::InterchangeProjectUsageRaw;

std::string_view usage_kind_name(const Usage& usage) {
    return std::visit(
        []<class Form>(const Form&) -> std::string_view {
            // The last branch takes any remaining form, so a newly added one reads as
            // "unrecognized" until it gets a branch here.
            if constexpr (std::is_same_v<Form, Usage::Resource>)
                return "resource";
            else if constexpr (std::is_same_v<Form, Usage::Directory>)
                return "directory";
            else if constexpr (std::is_same_v<Form, Usage::KparPath>)
                return "KPAR path";
            else
                return "unrecognized";
        },
        usage.form);
}

std::optional<std::string> usage_identifier_iri(const Usage& usage) {
    return std::visit(
        []<class Form>(const Form& form) -> std::optional<std::string> {
            if constexpr (std::is_same_v<Form, Usage::Resource>) {
                return form.resource;
            } else if constexpr (std::is_same_v<Form, Usage::Unknown>) {
                return std::nullopt;
            } else {
                // Directory and `.kpar` usages share this branch. One empty part is enough to give
                // no identifier, so no identifier is made from half a name.
                if (form.publisher.empty() || form.name.empty()) return std::nullopt;
                return model::path_usage_identifier(form.publisher, form.name);
            }
        },
        usage.form);
}

} // namespace bundra::operations
