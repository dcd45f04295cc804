/*
 * Turns a mode name into a DependencyScope by exact, case-sensitive comparison, so `deps` or an
 * empty text is refused. The error keeps its own copy of the text for the message.
 */
#include "core/operations/sources/dependency_scope.hpp"

#include <fmt/format.h>

namespace bundra::operations {

std::string DependenciesParseError::message() const { return fmt::format("invalid dependencies mode `{}`", text_); }

std::expected<DependencyScope, DependenciesParseError> parse_dependency_scope(std::string_view text) {
    if (text == "NONE") return DependencyScope::None;
    if (text == "DEPS") return DependencyScope::Deps;
    if (text == "DEPS_STD") return DependencyScope::DepsStd;
    if (text == "STD") return DependencyScope::Std;
    return std::unexpected(DependenciesParseError(std::string(text)));
}

} // namespace bundra::operations
