/*
 * Translates a failure of the project writer into the error type that the record writers use. Path
 * refusals are rebuilt by `from_path_error`, alternatives the target type can be built from are
 * passed on as they are, and the rest throw.
 */
#include "core/env/copy_project_file.hpp"

#include "platform/error/internal_error.hpp"

#include <fmt/format.h>

#include <type_traits>

namespace bundra::env {
namespace {

using model::ProjectPathError;

// An absolute path keeps its own alternative; every other refusal becomes `UnsafePath`, with its
// reason turned into text.
model::ProjectError from_path_error(const ProjectPathError& error) {
    return std::visit(
        []<class V>(const V& refusal) {
            if constexpr (std::is_same_v<V, ProjectPathError::AbsolutePath>)
                return model::ProjectError(model::ProjectError::AbsolutePath{refusal.path});
            else
                return model::ProjectError(model::ProjectError::UnsafePath{
                    refusal.path, std::string(model::unsafe_path_reason_text(refusal.reason))});
        },
        error.variant());
}

} // namespace

model::ProjectError project_write_error(project::ProjectError error) {
    using E = project::ProjectError;
    return std::visit(
        []<class V>(V&& variant) -> model::ProjectError {
            using T = std::remove_cvref_t<V>;
            if constexpr (std::is_same_v<T, E::Path>)
                return from_path_error(variant.error);
            else if constexpr (std::is_constructible_v<model::ProjectError, T>)
                return model::ProjectError(std::forward<V>(variant));
            else
                throw platform::InternalError(
                    fmt::format("a write into a project directory failed with `{}`", E(variant).message()));
        },
        std::move(error).variant());
}

} // namespace bundra::env
