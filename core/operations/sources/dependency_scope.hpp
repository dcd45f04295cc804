#pragma once

#include "platform/error/error.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace bundra::operations {

// Which dependency sources a source listing adds to the project's own: none, all dependencies
// except the standard libraries, all of them, or the standard libraries alone.
enum class DependencyScope { None, Deps, DepsStd, Std };

// A dependencies mode that is not one of the four names.
class DependenciesParseError final : public platform::Error {
public:
    explicit DependenciesParseError(std::string text) : text_(std::move(text)) {}

    // The text as given.
    const std::string& text() const { return text_; }
    std::string message() const override;

private:
    std::string text_;
};

// "NONE", "DEPS", "DEPS_STD" or "STD", exactly as written: the form the Python functions take.
std::expected<DependencyScope, DependenciesParseError> parse_dependency_scope(std::string_view text);

} // namespace bundra::operations
