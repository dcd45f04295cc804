/*
 * Builds and prints the error of directory-based projects. Errors from the project files' readers
 * and writers are converted variant by variant on construction; printing goes the other way for
 * the shared variants, which are turned back into the model's error so that both read alike.
 */
#include "core/project/project_error.hpp"

#include "core/project/project_error_texts.hpp"
#include "platform/error/internal_error.hpp"

#include <fmt/format.h>

namespace bundra::project {
namespace project_error_text {

using E = ProjectError;

// The project files' readers give the reason as text; it is always one of the known ones.
model::UnsafePathReason unsafe_reason(std::string_view text) {
    using model::UnsafePathReason;
    // Finds the reason by comparing `text` with what each one prints, so a reason missing from
    // this list ends in the throw below.
    for (const auto reason : {UnsafePathReason::InvalidFilename, UnsafePathReason::EscapesOriginal,
                              UnsafePathReason::UnexpectedPrefix, UnsafePathReason::UnexpectedRoot}) {
        if (model::unsafe_path_reason_text(reason) == text) return reason;
    }
    throw platform::InternalError(fmt::format("unknown reason for an unsafe path: {}", text));
}

ProjectError::Variant from_model(model::ProjectError::Variant variant) {
    return std::visit(
        []<class V>(V inner) -> ProjectError::Variant {
            using T = std::remove_cvref_t<V>;
            // The two path failures fold into the single `Path` variant; the others have the same
            // type on both sides and pass through as they are.
            if constexpr (std::is_same_v<T, model::ProjectError::AbsolutePath>)
                return E::Path{model::ProjectPathError::AbsolutePath{std::move(inner.path)}};
            else if constexpr (std::is_same_v<T, model::ProjectError::UnsafePath>)
                return E::Path{model::ProjectPathError::UnsafePath{std::move(inner.path), unsafe_reason(inner.reason)}};
            else
                return inner;
        },
        std::move(variant));
}

std::string text_of(const E::MissingMeta&) { return std::string(texts::missing_meta); }
std::string text_of(const E::MissingInfoMeta&) { return std::string(texts::missing_info_meta); }
std::string text_of(const E::Path& e) { return e.error.message(); }
std::string text_of(const E::ImpossibleRelativePath& e) { return texts::impossible_relative_path(e.error.message()); }
// The variants shared with the project files print as those do.
template <class V>
std::string text_of(const V& shared) {
    // Overload resolution prefers the plain functions above, so only variants without one of their
    // own come here, and those must convert to `model::ProjectError`.
    return model::ProjectError(shared).message();
}

} // namespace project_error_text

ProjectError::ProjectError(model::ProjectError error) : VariantError(project_error_text::from_model(error.variant())) {}

std::string ProjectError::message() const {
    return std::visit([](const auto& v) { return project_error_text::text_of(v); }, variant());
}

// The pointer leads into this error's own variant, so it is valid only while the error lives
// unchanged.
const platform::Error* ProjectError::source() const {
    if (const auto* relative = std::get_if<ImpossibleRelativePath>(&variant())) return &relative->error;
    if (const auto* too_large = std::get_if<TooLarge>(&variant())) return &too_large->refusal;
    return nullptr;
}

} // namespace bundra::project
