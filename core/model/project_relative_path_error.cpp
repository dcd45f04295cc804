/*
 * Builds the text for either alternative of the error, with line breaks inside the sentence.
 */
#include "core/model/project_relative_path_error.hpp"

#include <fmt/format.h>

namespace bundra::model {

std::string ProjectRelativePathError::message() const {
    if (const auto* outside = std::get_if<PathOutsideProject>(&variant()))
        return fmt::format("path `{}`\n  is outside the project directory", outside->path);
    // With two alternatives, a failed `get_if` above leaves this one; a third, if held, would make
    // `std::get` throw.
    const auto& failed = std::get<Canonicalize>(variant());
    return fmt::format("failed to canonicalize\n  `{}`:\n  {}", failed.path, failed.error.to_string());
}

} // namespace bundra::model
