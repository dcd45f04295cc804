/*
 * Words the failures of copying a project, with one `text_of` overload for each variant. Read and
 * write errors get a prefix that tells which side failed, while a file-system error is shown as it
 * is.
 */
#include "core/model/project_copy_error.hpp"

#include "core/model/held_error.hpp"

#include <fmt/format.h>

namespace bundra::model {
namespace project_copy_error_text {

using E = ProjectCopyError;

// The read error is held by pointer because its type depends on the storage kind; `held_error`
// gives access to it.
std::string text_of(const E::ProjectRead& e) {
    return fmt::format("project read error: {}", held_error(e.error).message());
}
std::string text_of(const E::EnvWrite& e) { return fmt::format("environment write error: {}", e.error.message()); }
std::string text_of(const E::IncompleteSource& e) { return fmt::format("incomplete project: {}", e.reason); }
std::string text_of(const E::Io& e) { return e.error.message(); }

} // namespace project_copy_error_text

std::string ProjectCopyError::message() const {
    return std::visit([](const auto& v) { return project_copy_error_text::text_of(v); }, variant());
}

// `Io` forwards the cause of its `FsIoError`, which never has one.
const platform::Error* ProjectCopyError::source() const {
    const auto* io = std::get_if<Io>(&variant());
    return io ? io->error.source() : nullptr;
}

} // namespace bundra::model
