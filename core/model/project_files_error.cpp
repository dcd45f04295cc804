/*
 * Turns a ProjectFilesError into its text and into the cause behind it. The text comes from
 * visiting the variant and letting overload resolution pick a fixed sentence, or the held error's
 * own message for InvalidProject. Only InvalidProject can have a source.
 */
#include "core/model/project_files_error.hpp"

#include "core/model/held_error.hpp"

namespace bundra::model {
namespace project_files_error_text {

using E = ProjectFilesError;

std::string text_of(const E::MissingProject&) { return "project is missing"; }
std::string text_of(const E::MissingInfo&) { return "project has .meta.json but not .project.json"; }
std::string text_of(const E::MissingMeta&) { return "project has .project.json but not .meta.json"; }
std::string text_of(const E::InvalidProject& e) { return held_error(e.error).message(); }

} // namespace project_files_error_text

std::string ProjectFilesError::message() const {
    // An alternative added to the variant does not compile here until it has its own text_of
    // overload.
    return std::visit([](const auto& v) { return project_files_error_text::text_of(v); }, variant());
}

const platform::Error* ProjectFilesError::source() const {
    const auto* invalid = std::get_if<InvalidProject>(&variant());
    // Skips the held error and returns that error's cause, because message() already shows the
    // held error's text and a printed chain would repeat it.
    return invalid ? held_error(invalid->error).source() : nullptr;
}

} // namespace bundra::model
