/*
 * Gives the message and the cause of a failed source listing, each by visiting the variant and
 * letting overloads choose per alternative.
 */
#include "core/model/project_sources_error.hpp"

#include <fmt/format.h>

namespace bundra::model {
namespace project_sources_error_text {

using E = ProjectSourcesError;

std::string text_of(const E::Project& e) { return e.error.message(); }
std::string text_of(const E::Validation& e) { return fmt::format("project's `.{}.json` is invalid", e.name); }
std::string text_of(const E::Path& e) { return e.error.message(); }

// The message is already the held error's own, so the chain goes on with that error's cause;
// returning the error itself would show its text twice.
const platform::Error* cause_of(const E::Project& e) { return e.error.source(); }
// Points into the variant, so it lives no longer than this error.
const platform::Error* cause_of(const E::Validation& e) { return &e.source; }
const platform::Error* cause_of(const E::Path&) { return nullptr; }

} // namespace project_sources_error_text

std::string ProjectSourcesError::message() const {
    return std::visit([](const auto& v) { return project_sources_error_text::text_of(v); }, variant());
}

const platform::Error* ProjectSourcesError::source() const {
    return std::visit([](const auto& v) { return project_sources_error_text::cause_of(v); }, variant());
}

} // namespace bundra::model
