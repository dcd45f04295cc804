#pragma once

#include "core/model/project_error.hpp"
#include "platform/error/error.hpp"

#include <string>
#include <variant>

namespace bundra::project {

// Why a project-relative path was refused before anything was opened. Both forms carry the
// path exactly as the caller gave it.
class ProjectPathError final : public platform::Error {
public:
    // "path `{}` is absolute"
    using AbsolutePath = model::ProjectError::AbsolutePath;
    // "path `{}` is unsafe: {}"
    using UnsafePath = model::ProjectError::UnsafePath;
    using Variant = std::variant<AbsolutePath, UnsafePath>;

    template <class V>
    requires std::constructible_from<Variant, V&&> ProjectPathError(V&& variant) : variant_(std::forward<V>(variant)) {}

    const Variant& variant() const { return variant_; }
    std::string message() const override;

private:
    Variant variant_;
};

// The one reason `local_src_absolute_path` gives.
inline constexpr std::string_view kEscapesOriginalPath = "path attempts to escape original path";

} // namespace bundra::project
