#include "core/project/project_error.hpp"

#include "core/project/project_error_texts.hpp"

namespace bundra::project {
namespace {

using E = ProjectError;

ProjectError::Variant from_model(model::ProjectError::Variant variant) {
    return std::visit(
        []<class V>(V&& inner) -> ProjectError::Variant {
            using T = std::remove_cvref_t<V>;
            if constexpr (std::is_same_v<T, model::ProjectError::AbsolutePath> ||
                          std::is_same_v<T, model::ProjectError::UnsafePath>)
                return E::Path{ProjectPathError(std::forward<V>(inner))};
            else
                return std::forward<V>(inner);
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
    return model::ProjectError(shared).message();
}

} // namespace

ProjectError::ProjectError(model::ProjectError error) : variant_(from_model(error.variant())) {}

std::string ProjectError::message() const {
    return std::visit([](const auto& v) { return text_of(v); }, variant_);
}

const platform::Error* ProjectError::source() const {
    if (const auto* relative = std::get_if<ImpossibleRelativePath>(&variant_)) return &relative->error;
    return nullptr;
}

} // namespace bundra::project
