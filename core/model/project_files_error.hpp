#pragma once

#include "platform/error/error.hpp"

#include <string>
#include <variant>

namespace bundra::model {

// The state of a located project's two metadata files.
class ProjectFilesError final : public platform::Error {
public:
    struct MissingProject {};
    struct MissingInfo {};
    struct MissingMeta {};
    // The read error of the project's storage kind; shown as it is, with its own cause.
    struct InvalidProject {
        platform::ErrorPtr error;
    };
    using Variant = std::variant<MissingProject, MissingInfo, MissingMeta, InvalidProject>;

    template <class V>
    requires std::constructible_from<Variant, V&&> ProjectFilesError(V&& variant)
        : variant_(std::forward<V>(variant)) {}

    const Variant& variant() const { return variant_; }
    std::string message() const override;
    const platform::Error* source() const override;

private:
    Variant variant_;
};

} // namespace bundra::model
