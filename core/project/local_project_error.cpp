/*
 * Prints failures of either project kind and converts both kinds' errors into the common type.
 * Because the shared variants are aliases of the archive kind's types, they can be copied across
 * unchanged and printed by LocalKparError itself.
 */
#include "core/project/local_project_error.hpp"

#include <type_traits>

namespace bundra::project {
namespace local_project_error_text {

using E = LocalProjectError;

std::string text_of(const E::LocalSrc& e) { return e.error.message(); }
std::string text_of(const E::Path& e) { return e.error.message(); }
std::string text_of(const E::Other& e) { return e.text; }
// The variants shared with the archive kind print as that kind prints them.
template <class V>
std::string text_of(const V& shared) {
    // The plain overloads above win for their own types; what remains must be a LocalKparError
    // variant, or this does not compile.
    return LocalKparError(shared).message();
}

} // namespace local_project_error_text

std::string LocalProjectError::message() const {
    return std::visit([](const auto& v) { return local_project_error_text::text_of(v); }, variant());
}

const platform::Error* LocalProjectError::source() const {
    if (const auto* relative = std::get_if<ImpossibleRelativePath>(&variant())) return relative->reason.get();
    // Gives the cause of the carried error, not that error itself, whose text message() already
    // prints.
    if (const auto* local = std::get_if<LocalSrc>(&variant())) return local->error.source();
    return nullptr;
}

LocalProjectError local_project_error_from_kpar_error(LocalKparError error) {
    return std::visit([](const auto& v) { return LocalProjectError(v); }, error.variant());
}

LocalProjectError local_project_error_from_project_error(ProjectError error) {
    // The visitor also captures error, so that the last branch can carry it whole. For
    // AlreadyExists with message "x", the text becomes "unexpected internal error: x"; for
    // Deserialize, the path goes into the `file` field.
    return std::visit(
        [&](const auto& v) {
            using V = std::remove_cvref_t<decltype(v)>;
            if constexpr (std::is_same_v<V, ProjectError::AlreadyExists>)
                return LocalProjectError(LocalProjectError::Other{"unexpected internal error: " + v.message});
            else if constexpr (std::is_same_v<V, ProjectError::Deserialize>)
                return LocalProjectError(LocalProjectError::Deserialize{v.path, v.source});
            else if constexpr (std::is_same_v<V, ProjectError::Path>)
                return LocalProjectError(LocalProjectError::Path{v.error});
            else
                return LocalProjectError(LocalProjectError::LocalSrc{error});
        },
        error.variant());
}

} // namespace bundra::project
