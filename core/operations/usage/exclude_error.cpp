/*
 * Turns a failed exclusion into its message and underlying cause by visiting the held alternative.
 * Project and Io pass the wrapped error's own message through, so their cause is that error's
 * source; returning the wrapped error itself would repeat its message.
 */
#include "core/operations/usage/exclude_error.hpp"

#include <fmt/format.h>

namespace bundra::operations {
namespace exclude_error_text {

using E = ExcludeError;

std::string text_of(const E::Project& e) { return e.error.message(); }
std::string text_of(const E::Io& e) { return e.error.message(); }
std::string text_of(const E::SourceNotFound& e) {
    return fmt::format("could not find file `{}` in project metadata", e.path);
}
std::string text_of(const E::MissingMeta&) { return "project is missing metadata file `.meta.json`"; }

const platform::Error* cause_of(const E::Project& e) { return e.error.source(); }
const platform::Error* cause_of(const E::Io& e) { return e.error.source(); }
// Fallback for SourceNotFound and MissingMeta, which wrap no other error.
template <class V>
const platform::Error* cause_of(const V&) {
    return nullptr;
}

} // namespace exclude_error_text

std::string ExcludeError::message() const {
    return std::visit([](const auto& v) { return exclude_error_text::text_of(v); }, variant());
}

const platform::Error* ExcludeError::source() const {
    return std::visit([](const auto& v) { return exclude_error_text::cause_of(v); }, variant());
}

} // namespace bundra::operations
