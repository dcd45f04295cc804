/*
 * Shows either a project's read error unchanged or a direct file failure with its path.
 */
#include "core/model/project_file_read_error.hpp"

#include "core/model/held_error.hpp"

#include <fmt/format.h>

namespace bundra::model {

std::string ProjectFileReadError::message() const {
    if (const auto* read = std::get_if<ProjectRead>(&variant())) return held_error(read->error).message();
    const auto& file = std::get<FileRead>(variant());
    return fmt::format("failed to read from file\n  `{}`:\n  {}", file.path, file.error.to_string());
}

const platform::Error* ProjectFileReadError::source() const {
    const auto* read = std::get_if<ProjectRead>(&variant());
    // A `FileRead` gives no cause because its I/O error is already part of the message.
    return read ? held_error(read->error).source() : nullptr;
}

} // namespace bundra::model
