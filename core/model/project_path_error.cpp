/*
 * Turns a refused path into the sentence shown to the user: `message` visits the held variant and
 * overload resolution picks the matching `text_of`, so a new alternative without one fails to
 * compile.
 */
#include "core/model/project_path_error.hpp"

#include <fmt/format.h>

namespace bundra::model {
namespace project_path_error_text {

std::string text_of(const ProjectPathError::AbsolutePath& e) { return fmt::format("path `{}` is absolute", e.path); }
std::string text_of(const ProjectPathError::UnsafePath& e) {
    return fmt::format("path `{}` is unsafe: {}", e.path, unsafe_path_reason_text(e.reason));
}

} // namespace project_path_error_text

std::string_view unsafe_path_reason_text(UnsafePathReason reason) {
    switch (reason) {
    case UnsafePathReason::InvalidFilename: return "path contains invalid filename";
    case UnsafePathReason::EscapesOriginal: return "path attempts to escape original path";
    case UnsafePathReason::UnexpectedPrefix: return "path contains unexpected prefix";
    case UnsafePathReason::UnexpectedRoot: return "path contains unexpected root";
    }
    // Reached only by a value outside the four enumerators; the cases above return views of string
    // literals, which never dangle.
    return {};
}

std::string ProjectPathError::message() const {
    return std::visit([](const auto& v) { return project_path_error_text::text_of(v); }, variant());
}

} // namespace bundra::model
