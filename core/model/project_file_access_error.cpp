/*
 * Turns each kind of project file failure into its text and, where there is one, its cause.
 * `message` visits the variant and lets overload resolution choose the wording, so a new variant
 * does not compile until it has a `text_of`.
 */
#include "core/model/project_file_access_error.hpp"

#include <fmt/format.h>

namespace bundra::model {
namespace project_error_text {

using E = ProjectError;

// The view points into `text`, so it must be used while the optional lives, as the format call
// below does.
std::string_view or_none(const std::optional<std::string>& text) { return text ? std::string_view(*text) : "<none>"; }

std::string text_of(const E::AlreadyExists& e) { return e.message; }
std::string text_of(const E::Serialize& e) {
    return fmt::format("project serialization error: {}: {}", e.message, e.source.message());
}
std::string text_of(const E::Io& e) { return e.source.message(); }
std::string text_of(const E::Deserialize& e) {
    return fmt::format("project deserialization error: failed to deserialize `{}`: {}", e.path, e.source.message());
}
std::string text_of(const E::PublisherMismatch& e) {
    // The found publisher comes first, although the struct lists the expected one first.
    return fmt::format("project publisher `{}` does not match expected `{}`", or_none(e.found), or_none(e.expected));
}
std::string text_of(const E::NameMismatch& e) {
    return fmt::format("project name `{}` does not match expected `{}`", e.found, e.expected);
}
std::string text_of(const E::AbsolutePath& e) { return fmt::format("path `{}` is absolute", e.path); }
std::string text_of(const E::UnsafePath& e) { return fmt::format("path `{}` is unsafe: {}", e.path, e.reason); }
// The reason is left out here because `source` hands out the refusal that states it.
std::string text_of(const E::TooLarge& e) { return fmt::format("failed to write `{}`", e.path); }

} // namespace project_error_text

std::string ProjectError::message() const {
    return std::visit([](const auto& v) { return project_error_text::text_of(v); }, variant());
}

// `Io` is transparent; `TooLarge` has its refusal as the cause; the other variants hold no cause
// or show theirs inline.
const platform::Error* ProjectError::source() const {
    if (const auto* io = std::get_if<Io>(&variant())) return io->source.source();
    // The pointer leads into this error's own variant and is valid only as long as this object is.
    if (const auto* too_large = std::get_if<TooLarge>(&variant())) return &too_large->refusal;
    return nullptr;
}

} // namespace bundra::model
