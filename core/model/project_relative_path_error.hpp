#pragma once

#include "platform/error/error.hpp"
#include "platform/error/io_error.hpp"

#include <string>
#include <variant>

namespace bundra::model {

// Failure of placing a user's source path inside the project directory (include, exclude).
class ProjectRelativePathError final : public platform::Error {
public:
    struct Canonicalize {
        std::string path;
        platform::IoError error;
    };
    // `path` as the user gave it.
    struct PathOutsideProject {
        std::string path;
    };
    using Variant = std::variant<Canonicalize, PathOutsideProject>;

    template <class V>
    requires std::constructible_from<Variant, V&&> ProjectRelativePathError(V&& variant)
        : variant_(std::forward<V>(variant)) {}

    const Variant& variant() const { return variant_; }
    std::string message() const override;

private:
    Variant variant_;
};

} // namespace bundra::model
