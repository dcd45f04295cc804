#pragma once

#include "platform/error/error.hpp"
#include "platform/error/io_error.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <variant>

namespace bundra::project {

// Why a path typed by a user cannot name a place inside the project.
class ProjectRelativePathError final : public platform::Error {
public:
    struct Canonicalize {
        std::string path;
        platform::IoError error;
    };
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

// The nearest existing ancestor canonicalised, with the rest appended unchanged; a path with no
// existing ancestor comes back as it was. Never fails.
std::string canonicalize_existing_prefix(std::string path);

// `user_path` (absolute, or relative to the current directory) as a `/`-separated path below
// `project_root`; empty for the root itself. The named file need not exist yet, but a link in an
// existing part that leads out of the project is refused.
std::expected<std::string, ProjectRelativePathError> make_path_absolute(std::string_view project_root,
                                                                        std::string user_path);

} // namespace bundra::project
