#pragma once

#include "core/model/project_error.hpp"
#include "core/model/project_field_parse_error.hpp"
#include "platform/error/error.hpp"

#include <string>
#include <variant>

namespace bundra::model {

// Failure of the init command (creating the metadata files of a new project).
class InitError final : public platform::Error {
public:
    // Shown as it is, with its own cause.
    struct Project {
        ProjectError error;
    };
    using Variant = std::variant<SemVerParse, Project, SPDXLicenseParse>;

    template <class V>
    requires std::constructible_from<Variant, V&&> InitError(V&& variant) : variant_(std::forward<V>(variant)) {}

    const Variant& variant() const { return variant_; }
    std::string message() const override;
    const platform::Error* source() const override;

private:
    Variant variant_;
};

} // namespace bundra::model
